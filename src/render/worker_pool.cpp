#include "render/worker_pool.h"

#include <algorithm>
#include <memory>
#include <system_error>

namespace glim {

WorkerPool::WorkerPool(int32_t threads) {
  threads = std::clamp<int32_t>(threads, 1, kMaxRenderThreads);
#ifndef GLIMPLAY_NO_THREADS
  workers_.reserve(static_cast<size_t>(threads - 1));
  for (int32_t i = 1; i < threads; ++i) {
    // std::thread reports a refusal by exception, which the engine is built without: the
    // try-block is compiled only where exceptions exist, elsewhere a refusal ends the process as
    // any failed allocation does.
#if defined(__cpp_exceptions)
    try {
      workers_.emplace_back([this] { WorkerLoop(); });
    } catch (const std::system_error&) {
      break;  // fewer workers: the pieces still all run
    }
#else
    workers_.emplace_back([this] { WorkerLoop(); });
#endif
  }
#endif
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void WorkerPool::RunPieces() {
  for (;;) {
    int32_t piece;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (nextPiece_ >= count_) return;
      piece = nextPiece_++;
    }
    task_(context_, piece);  // task_ and context_ stay set until every worker has finished
  }
}

void WorkerPool::WorkerLoop() {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) return;
    seen = generation_;
    lock.unlock();
    RunPieces();
    lock.lock();
    if (--busyWorkers_ == 0) finished_.notify_one();
  }
}

void WorkerPool::Run(int32_t count, Task task, void* context) {
  if (count <= 0) return;
  std::unique_lock<std::mutex> running(runLock_, std::try_to_lock);
  if (workers_.empty() || count == 1 || !running.owns_lock()) {
    for (int32_t i = 0; i < count; ++i) task(context, i);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = task;
    context_ = context;
    count_ = count;
    nextPiece_ = 0;
    busyWorkers_ = static_cast<int32_t>(workers_.size());
    ++generation_;
  }
  wake_.notify_all();
  RunPieces();
  // Every worker reports once per job, so none is left holding this job's task when the next
  // one is set.
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [&] { return busyWorkers_ == 0; });
  task_ = nullptr;
  context_ = nullptr;
}

namespace {

struct RenderThreadSetting {
  std::mutex mutex;  // the pool is made by the first of any threads that asks for it
  int32_t count = 1;
  std::unique_ptr<WorkerPool> pool;  // made for `count` on first use
};

RenderThreadSetting& Setting() {
  static RenderThreadSetting setting;
  return setting;
}

}  // namespace

void SetRenderThreadCount(int32_t count) {
  if (count <= 0) count = static_cast<int32_t>(std::thread::hardware_concurrency());
  count = std::clamp<int32_t>(count, 1, kMaxRenderThreads);
  RenderThreadSetting& setting = Setting();
  std::lock_guard<std::mutex> lock(setting.mutex);
  if (count == setting.count) return;
  setting.count = count;
  setting.pool.reset();
}

int32_t RenderThreadCount() {
  RenderThreadSetting& setting = Setting();
  std::lock_guard<std::mutex> lock(setting.mutex);
  return setting.count;
}

WorkerPool* RenderWorkerPool() {
  RenderThreadSetting& setting = Setting();
  std::lock_guard<std::mutex> lock(setting.mutex);
  if (setting.count <= 1) return nullptr;
  if (!setting.pool) setting.pool = std::make_unique<WorkerPool>(setting.count);
  return setting.pool->Threads() > 1 ? setting.pool.get() : nullptr;
}

}  // namespace glim
