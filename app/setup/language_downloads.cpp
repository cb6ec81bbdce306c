#include "app/setup/language_downloads.h"

#include <algorithm>
#include <vector>

namespace tolvane {

namespace {

std::vector<const LanguageDownloads*>& liveInstances() {
    static std::vector<const LanguageDownloads*> instances;
    return instances;
}

}  // namespace

LanguageDownloads::LanguageDownloads() {
    liveInstances().push_back(this);
}

LanguageDownloads::~LanguageDownloads() {
    std::erase(liveInstances(), this);
}

void LanguageDownloads::setStatus(const std::string& code, Status status) {
    statuses_[code] = status;
}

LanguageDownloads::Status LanguageDownloads::status(const std::string& code) const {
    auto it = statuses_.find(code);
    return it == statuses_.end() ? Status::notDownloaded : it->second;
}

bool LanguageDownloads::isDownloading() const {
    return std::any_of(statuses_.begin(), statuses_.end(), [](const auto& entry) {
        return entry.second == Status::requested || entry.second == Status::downloading;
    });
}

bool LanguageDownloads::anyDownloading() {
    const auto& instances = liveInstances();
    return std::any_of(instances.begin(), instances.end(), [](const LanguageDownloads* downloads) {
        return downloads->isDownloading();
    });
}

}  // namespace tolvane
