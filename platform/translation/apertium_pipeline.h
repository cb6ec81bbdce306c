#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/cancellation.h"
#include "platform/translation/apertium_mode.h"

namespace tolvane {

// One running null-flush pipeline: every stage started with posix_spawn from its argument vector
// (never through a shell), all in one new process group, each stage's output feeding the next;
// standard error goes to /dev/null. Chunks go in at the front and one NUL-terminated answer per
// chunk comes out at the back.
//
// All waiting is done with poll() against deadlines on the real monotonic clock: the pipeline
// is a real process, so its watchdog counts real time. A pipeline that dies, stalls or is
// abandoned by a cancellation is killed (the whole group) and reaped at once, and never used again.
// Pipelines still running when the process exits (idle ones kept warm, or one whose stage never
// reads its input) are killed then.
class ApertiumPipeline {
  public:
    enum class Ending {
        answered,   // every chunk got its answer
        died,       // a stage exited or closed its end before all answers came
        stalled,    // nothing moved for the stall limit
        cancelled,  // the token fired
    };

    struct Exchange {
        std::vector<std::string> answers;  // raw answers (before their NUL), in chunk order
        Ending ending = Ending::answered;
    };

    // Starts the stages; null (and `error` set) when any of them cannot be started.
    static std::unique_ptr<ApertiumPipeline> start(const std::vector<ApertiumStage>& stages,
                                                   std::string* error = nullptr);
    ~ApertiumPipeline();
    ApertiumPipeline(const ApertiumPipeline&) = delete;
    ApertiumPipeline& operator=(const ApertiumPipeline&) = delete;

    // Writes the chunks (each ending in a NUL) while reading the answers, so that a long batch
    // never fills both pipes. `stallSeconds` bounds the time without any progress. Unless the
    // ending is `answered`, the pipeline has been stopped.
    Exchange exchange(const std::vector<std::string>& chunks, double stallSeconds,
                      const CancellationToken* cancel = nullptr);

    bool isRunning() const { return running_; }
    pid_t processGroup() const { return group_; }

    // Kills the process group and reaps every stage. Idempotent.
    void stop();

    // Kills the process group of every pipeline still running in this process (without reaping
    // them). Runs by itself when the process exits, so that no stage outlives it.
    static void killAllRunning();

  private:
    ApertiumPipeline() = default;

    std::vector<pid_t> pids_;
    pid_t group_ = -1;
    int input_ = -1;   // our end: the first stage's standard input
    int output_ = -1;  // our end: the last stage's standard output
    bool running_ = false;
};

}  // namespace tolvane
