#pragma once

#include <QSize>
#include <QWidget>

#include "platform/mailkit/mailkit_types.h"

namespace tolvane::mailkit {

// A view that the extension hands to the mail client: the signers view, the message-context view
// and the view that the banner's button opens. The client calls loadViewIfNeeded() before it shows
// the view, then sizes its popover to preferredContentSize(). Created, shown and destroyed on the
// mail client's user-interface thread; the client owns it once it is returned.
//
// No Q_OBJECT: the class is compiled into both the client and the plug-in module, and a meta-object
// of its own in each would make the two disagree about its type.
class ExtensionViewController : public QWidget {
  public:
    explicit ExtensionViewController(QWidget* parent = nullptr);
    ~ExtensionViewController() override;

    // The size the view asks for; empty until the view or the subclass sets one.
    QSize preferredContentSize() const { return preferredContentSize_; }
    void setPreferredContentSize(QSize size) { preferredContentSize_ = size; }

    // Builds the view through loadView() the first time; later calls do nothing.
    void loadViewIfNeeded();
    bool isViewLoaded() const { return viewLoaded_; }

    // The client decoded the message this view is about again (a reload ended) and hands over
    // the new decode's context record, so that a view which tells what happened to the message
    // tells what the message shows now. Called on the user-interface thread while the view is
    // shown; the default ignores it.
    virtual void messageReloaded(const Data& context);

  protected:
    // Subclasses build their widgets here (and may set the preferred size). The default adds
    // nothing.
    virtual void loadView();

  private:
    QSize preferredContentSize_;
    bool viewLoaded_ = false;
};

}  // namespace tolvane::mailkit
