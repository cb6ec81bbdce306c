#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <QPointer>

#include "extension/options/segmented_control.h"

namespace tolvane {

// A two-way binding to one value: how to read it now and how to write a new one.
template <typename T>
struct Binding {
    std::function<T()> get;
    std::function<void(const T&)> set;
};

// Binds a SegmentedControl to a value of a choice type: a click writes the clicked choice through
// the binding (even when it is the one already selected: suppressing a repeat is the model's
// concern), and update() moves the selection to the bound value (the first segment when the value
// is not offered, none when the value is not known) without writing anything.
template <typename T>
class Segments {
  public:
    Segments(std::vector<T> choices, const std::function<std::string(const T&)>& title,
             const std::string& accessibilityLabel, QWidget* parent = nullptr)
        : choices_(std::move(choices)) {
        QStringList labels;
        for (const auto& choice : choices_) labels << QString::fromStdString(title(choice));
        control_ = new SegmentedControl(labels, parent);
        control_->setAccessibleName(QString::fromStdString(accessibilityLabel));
        control_->onChanged = [this](int index) { changed(index); };
    }
    ~Segments() {
        if (control_) control_->onChanged = nullptr;
    }
    Segments(const Segments&) = delete;
    Segments& operator=(const Segments&) = delete;

    // Owned by its Qt parent; it must not outlive this binder's owner.
    SegmentedControl* control() const { return control_; }
    const std::vector<T>& choices() const { return choices_; }

    // `known` false shows no segment as selected (the bound value is then only a default that no
    // one chose); a click still writes through the binding.
    void update(Binding<T> selection, bool known = true) {
        selection_ = std::move(selection);
        if (!selection_.get) return;
        const T value = selection_.get();
        auto it = std::find(choices_.begin(), choices_.end(), value);
        int index = it == choices_.end() ? 0 : static_cast<int>(it - choices_.begin());
        if (!known) index = -1;
        if (control_->selectedSegment() != index) control_->setSelectedSegment(index);
    }

  private:
    void changed(int index) {
        if (index < 0 || index >= static_cast<int>(choices_.size()) || !selection_.set) return;
        selection_.set(choices_[static_cast<size_t>(index)]);
    }

    std::vector<T> choices_;
    QPointer<SegmentedControl> control_;
    Binding<T> selection_;
};

}  // namespace tolvane
