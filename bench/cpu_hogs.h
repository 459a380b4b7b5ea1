#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace gantrix::bench {

// Busy threads beside what a benchmark measures, standing in for a loaded show machine.
class CpuHogs {
public:
    explicit CpuHogs(int count) {
        for (int i = 0; i < count; ++i) {
            threads_.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (running_.load(std::memory_order_relaxed)) spin = spin + 1;
            });
        }
    }
    ~CpuHogs() { stop(); }
    CpuHogs(const CpuHogs&) = delete;
    CpuHogs& operator=(const CpuHogs&) = delete;

    void stop() {
        running_ = false;
        for (std::thread& hog : threads_) hog.join();
        threads_.clear();
    }

private:
    std::atomic<bool> running_{true};
    std::vector<std::thread> threads_;
};

}  // namespace gantrix::bench
