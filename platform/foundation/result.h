#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace tolvane {

// Why something failed: a code (an errno, an engine's error code), a message a person can read
// and, when a file's use failed, that file. A default-made status is success. Cheap to copy;
// carried up until a caller decides what to do.
class Status {
  public:
    Status() = default;
    static Status error(int code, std::string message, std::string path = {}) {
        return Status(code == 0 ? -1 : code, std::move(message), std::move(path));
    }

    bool ok() const { return code_ == 0; }
    // Zero on success; never zero on failure (a failure without a code of its own is -1).
    int code() const { return code_; }
    const std::string& message() const { return message_; }
    // The file the failure concerns, so a remedy can name it; empty when none is known. The
    // message may name another (a temporary file made on its way).
    const std::string& path() const { return path_; }

    bool operator==(const Status&) const = default;

  private:
    Status(int code, std::string message, std::string path)
        : code_(code), message_(std::move(message)), path_(std::move(path)) {}

    int code_ = 0;
    std::string message_;
    std::string path_;
};

// A value, or the status that says why there is none. Reads like an optional (`if (result)`,
// `*result`, `result->`), so a caller that only needs the value keeps its shape, and one that
// needs the reason asks `status()`.
template <typename T>
class Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Status failure) : state_(std::in_place_index<1>, std::move(failure)) {
        assert(!std::get<1>(state_).ok());
    }

    bool ok() const { return state_.index() == 0; }
    bool has_value() const { return ok(); }
    explicit operator bool() const { return ok(); }

    // Success when there is a value.
    Status status() const { return ok() ? Status() : std::get<1>(state_); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

  private:
    std::variant<T, Status> state_;
};

}  // namespace tolvane
