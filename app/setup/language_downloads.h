#pragma once

#include <map>
#include <string>

namespace tolvane {

// Language-pack downloads that the application follows. So far only what the shell asks: whether
// any live instance follows a download that is requested or running. Main thread only.
class LanguageDownloads {
  public:
    enum class Status { notDownloaded, requested, downloading, ready };

    // After this long a running download counts as stalled; the longest wait before quitting.
    static constexpr double downloadStallInterval = 300.0;

    LanguageDownloads();
    ~LanguageDownloads();
    LanguageDownloads(const LanguageDownloads&) = delete;
    LanguageDownloads& operator=(const LanguageDownloads&) = delete;

    void setStatus(const std::string& code, Status status);
    Status status(const std::string& code) const;
    bool isDownloading() const;

    static bool anyDownloading();

  private:
    std::map<std::string, Status> statuses_;
};

}  // namespace tolvane
