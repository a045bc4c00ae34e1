// WorkerPool: the threads that render the bands of a frame together (raster_bands.h). The only
// place in the engine that makes threads.
//
// A pool of n threads is the caller plus n - 1 workers, made once when the pool is made and
// waiting on a condition variable between jobs. Run hands out the pieces of one job (indices
// 0..count-1) to whichever thread is free, the caller included, and returns when every piece
// is done; pieces must not depend on each other. A pool runs one job at a time: a Run from
// another thread while one is under way runs its pieces on its own thread instead of waiting.
//
// The render thread count is a process-wide setting (SetRenderThreadCount): 1, the default,
// renders on the caller's thread alone and makes no threads; more gives the shared pool
// (RenderWorkerPool) that many threads, made when first asked for after the setting changes.
// The operating system's view of the count (an environment variable, a command-line option) is
// read by the programs, never here.
//
// Usage:
//   SetRenderThreadCount(4);                       // once, before rendering
//   if (WorkerPool* pool = RenderWorkerPool()) pool->Run(8, PaintBand, &job);
// Threads: SetRenderThreadCount from one thread while nothing renders; Run from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace glim {

// More threads than this are never made (the bands of a frame are fewer anyway).
constexpr int32_t kMaxRenderThreads = 64;

class WorkerPool {
 public:
  using Task = void (*)(void* context, int32_t piece);

  // threads: 1..kMaxRenderThreads (clamped); threads - 1 workers start at once.
  explicit WorkerPool(int32_t threads);
  ~WorkerPool();  // finishes the workers
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The caller and the workers that started (fewer than asked when the system refused some).
  int32_t Threads() const { return static_cast<int32_t>(workers_.size()) + 1; }
  // Runs task(context, i) once for every i in 0..count-1 and returns when all have returned.
  void Run(int32_t count, Task task, void* context);

 private:
  void WorkerLoop();
  // Takes and runs pieces of the current job until none is left.
  void RunPieces();

  std::vector<std::thread> workers_;
  std::mutex runLock_;  // held by the thread whose job is under way
  std::mutex mutex_;    // guards everything below
  std::condition_variable wake_;
  std::condition_variable finished_;
  uint64_t generation_ = 0;  // counts jobs: a worker runs each generation once
  bool stopping_ = false;
  Task task_ = nullptr;
  void* context_ = nullptr;
  int32_t count_ = 0;
  int32_t nextPiece_ = 0;
  int32_t busyWorkers_ = 0;  // workers that have not yet finished with the current job
};

// 0 or less: one thread per core. Clamped to kMaxRenderThreads.
void SetRenderThreadCount(int32_t count);
// The setting as a count of threads (1 or more).
int32_t RenderThreadCount();
// The shared pool of RenderThreadCount threads; nullptr when the count is 1 or no worker could
// be started (everything then renders on the caller's thread).
WorkerPool* RenderWorkerPool();

}  // namespace glim
