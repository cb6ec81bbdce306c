#pragma once

// A desktop without motion, for widget tests: while a `ReducedMotion` lives, the application's
// style gives widget animations no duration, as a style does when the desktop's animations are
// off. The style the application had comes back afterwards. Header-only:
//
//     test_support::ReducedMotion noMotion;   // every animation now ends at once
#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>

namespace tolvane::test_support {

class ReducedMotion {
  public:
    ReducedMotion() : previous_(QApplication::style()->name()) {
        QApplication::setStyle(new Style(QStyleFactory::create(previous_)));
    }
    ~ReducedMotion() { QApplication::setStyle(QStyleFactory::create(previous_)); }
    ReducedMotion(const ReducedMotion&) = delete;
    ReducedMotion& operator=(const ReducedMotion&) = delete;

  private:
    class Style : public QProxyStyle {
      public:
        using QProxyStyle::QProxyStyle;
        int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                      QStyleHintReturn* data) const override {
            if (hint == SH_Widget_Animation_Duration) return 0;
            return QProxyStyle::styleHint(hint, option, widget, data);
        }
    };

    QString previous_;
};

}  // namespace tolvane::test_support
