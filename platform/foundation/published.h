#pragma once

#include <utility>

namespace tolvane {

// For an observable object whose fields change only when their value differs: `publish` assigns
// and tells the owner's `changed()`, so an equal value never wakes an observer. `Derived` names
// the owner (which declares `changed()`, a Qt signal or any callable member), so this header stays
// free of Qt.
template <class Derived>
class Published {
  protected:
    template <class T>
    void publish(T& field, T value) {
        if (field == value) return;
        field = std::move(value);
        static_cast<Derived&>(*this).changed();
    }
};

}  // namespace tolvane
