// Free blocks by size; an image takes the smallest block that holds it
// without wasting more than half, and gives it back when its last copy goes.
#include "platform/qt/surfacepool.h"

#include <QImage>

#include <cstdlib>
#include <map>
#include <mutex>

namespace {

// Below this an image comes from the heap's own free memory anyway.
constexpr size_t kSmallest = 32 * 1024;
// What is kept at most: a few full-screen images and many rows' pictures.
constexpr size_t kMostKept = 48u << 20;
constexpr size_t kMostBlocks = 96;

struct Block {
  void *data;
  size_t size;
};

struct Pool {
  std::mutex lock;
  std::multimap<size_t, Block *> free;
  size_t kept = 0;
};

// Never destroyed: images that outlive the statics still give their blocks
// back at exit.
Pool &ThePool()
{
  static Pool *pool = new Pool;
  return *pool;
}

void GiveBack(void *info)
{
  auto *block = static_cast<Block *>(info);
  Pool &pool = ThePool();
  {
    std::lock_guard<std::mutex> guard(pool.lock);
    if (pool.kept + block->size <= kMostKept && pool.free.size() < kMostBlocks) {
      pool.free.emplace(block->size, block);
      pool.kept += block->size;
      return;
    }
  }
  std::free(block->data);
  delete block;
}

Block *TakeBlock(size_t need)
{
  Pool &pool = ThePool();
  {
    std::lock_guard<std::mutex> guard(pool.lock);
    auto it = pool.free.lower_bound(need);
    if (it != pool.free.end() && it->first <= need + need / 2) {
      Block *block = it->second;
      pool.kept -= block->size;
      pool.free.erase(it);
      return block;
    }
  }
  size_t size = (need + 4095) & ~size_t(4095);
  void *data = std::aligned_alloc(64, size);
  if (!data)
    return nullptr;
  return new Block{data, size};
}

}  // namespace

QImage NxNewSurface(int width, int height)
{
  if (width <= 0 || height <= 0)
    return QImage();
  size_t stride = size_t(width) * 4;
  size_t need = stride * size_t(height);
  if (need < kSmallest)
    return QImage(width, height, QImage::Format_RGB32);
  Block *block = TakeBlock(need);
  if (!block)
    return QImage(width, height, QImage::Format_RGB32);
  return QImage(static_cast<uchar *>(block->data), width, height, qsizetype(stride), QImage::Format_RGB32, GiveBack,
                block);
}

size_t NxKeptSurfaceBytes()
{
  Pool &pool = ThePool();
  std::lock_guard<std::mutex> guard(pool.lock);
  return pool.kept;
}

void NxReleaseKeptSurfaces()
{
  Pool &pool = ThePool();
  std::multimap<size_t, Block *> gone;
  {
    std::lock_guard<std::mutex> guard(pool.lock);
    gone.swap(pool.free);
    pool.kept = 0;
  }
  for (auto &entry : gone) {
    std::free(entry.second->data);
    delete entry.second;
  }
}
