/*
 * Hands out C-heap blocks and relocatable handles, with their sizes, kinds and lock counts held in
 * two maps keyed by address. A handle is the address of a small registered block, the master
 * pointer, which holds the address of a second registered block with the data; the handle map is
 * keyed by that data address and leads back to the handle. Routines given a handle check it
 * through LiveHandle before following it, then build on the pointer-block routines. Each outcome
 * goes to lastError_, which the next call overwrites. The free functions at the end forward to one
 * of two separate registries, and a block is known only to the one that made it.
 */
#include "Memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "ResultCodes.h"

namespace {

// Sizes are recorded as i32.
constexpr UInt64 kLargestBlock = 0x7FFFFFFF;

}  // namespace

// Takes ownership of the block even on failure: one the map refuses is freed here. Callers can
// therefore pass the result of malloc straight in, as a null ends in -108 like a full map.
Ptr MemoryRegistry::Register(void* block, SInt32 size, BlockKind kind) {
  if (!block || !ptrBlocks_.Insert(block, BlockInfo{size, kind})) {
    std::free(block);
    lastError_ = kErrMemFull;
    return nullptr;
  }
  lastError_ = 0;
  return static_cast<Ptr>(block);
}

Ptr MemoryRegistry::NewPtrBlock(SInt32 size) {
  if (size < 0) {
    lastError_ = kErrMemFull;
    return nullptr;
  }
  // Whether malloc(0) gives a block or null is up to the C library; a null would be reported as
  // -108.
  return Register(std::malloc(static_cast<size_t>(size)), size, kPlainBlock);
}

Ptr MemoryRegistry::NewPtrBlockClear(UInt32 size) {
  // Sizes are kept signed, so 0x80000000 would be recorded as a negative size and read like an
  // error code.
  if (size > kLargestBlock) {
    lastError_ = kErrMemFull;
    return nullptr;
  }
  return Register(std::calloc(size, 1), static_cast<SInt32>(size), kPlainBlock);
}

// Only a registered address reaches free, so disposing of a block twice in a row leaves -111 the
// second time instead of freeing it again.
void MemoryRegistry::DisposePtrBlock(void* block) {
  BlockInfo* info = ptrBlocks_.Find(block);
  if (!info) {
    lastError_ = kErrBadHandle;
    return;
  }
  // A data block released on its own takes its handle entry along, so no
  // entry is ever keyed by freed memory.
  if (info->kind == kHandleData) handles_.Erase(block);
  ptrBlocks_.Erase(block);
  std::free(block);
  lastError_ = 0;
}

// Recorded sizes are never negative, so the -111 returned for an unknown block cannot be mistaken
// for a size.
SInt32 MemoryRegistry::GetPtrBlockSize(const void* block) {
  BlockInfo* info = ptrBlocks_.Find(block);
  if (!info) {
    lastError_ = kErrBadHandle;
    return kErrBadHandle;
  }
  lastError_ = 0;
  return info->size;
}

void MemoryRegistry::SetPtrBlockSize(void* block, SInt32 size) {
  if (size < 0) {
    lastError_ = kErrNegativeSize;
    return;
  }
  BlockInfo* info = ptrBlocks_.Find(block);
  // The limit is the recorded size, not the room first allocated: a block of 100 set to 40 cannot
  // go back to 60, which leaves -111 just as an unknown block does.
  if (!info || size > info->size) {
    lastError_ = kErrBadHandle;
    return;
  }
  info->size = size;
  lastError_ = 0;
}

// Builds the master pointer first, then the data block, then the entry that ties them; a failure
// at any step undoes the earlier ones. A negative size leaves data null, so Register refuses it
// and the call ends in -108.
Handle MemoryRegistry::MakeHandle(SInt32 size, bool clear) {
  Ptr master = Register(std::malloc(sizeof(Ptr)), sizeof(Ptr), kMasterPointer);
  if (!master) return nullptr;
  Handle handle = reinterpret_cast<Handle>(master);
  void* data = nullptr;
  if (size >= 0) data = clear ? std::calloc(static_cast<size_t>(size), 1) : std::malloc(static_cast<size_t>(size));
  *handle = Register(data, size, kHandleData);
  if (!*handle || !handles_.Insert(*handle, HandleEntry{handle, 0})) {
    if (*handle) DisposePtrBlock(*handle);
    DisposePtrBlock(master);
    // Set after the disposals, since a successful DisposePtrBlock resets the error to 0.
    lastError_ = kErrMemFull;
    return nullptr;
  }
  lastError_ = 0;
  return handle;
}

Handle MemoryRegistry::NewHandleBlock(SInt32 size) { return MakeHandle(size, false); }

Handle MemoryRegistry::NewHandleBlockClear(SInt32 size) { return MakeHandle(size, true); }

MemoryRegistry::HandleEntry* MemoryRegistry::LiveHandle(Handle handle) {
  BlockInfo* master = ptrBlocks_.Find(handle);
  if (master && master->kind == kMasterPointer) {
    // Safe to read now: the address is a live master-pointer block.
    Ptr data = *handle;
    BlockInfo* info = ptrBlocks_.Find(data);
    HandleEntry* entry = handles_.Find(data);
    // The last comparison catches a master pointer overwritten with another handle's data address:
    // that data is live, but its entry names the other handle.
    if (info && info->kind == kHandleData && entry && entry->handle == handle) return entry;
  }
  lastError_ = kErrBadHandle;
  return nullptr;
}

void MemoryRegistry::DisposeHandleBlock(Handle handle) {
  if (!LiveHandle(handle)) return;
  // The data goes first because its address is read out of the master block, which the second call
  // frees. Lock counts are not consulted, so a locked handle is disposed of too.
  DisposePtrBlock(*handle);
  DisposePtrBlock(handle);
}

SInt32 MemoryRegistry::GetHandleBlockSize(Handle handle) {
  if (!LiveHandle(handle)) return kErrBadHandle;
  return GetPtrBlockSize(*handle);
}

void MemoryRegistry::LockHandleBlock(Handle handle) {
  HandleEntry* entry = LiveHandle(handle);
  if (!entry) return;
  // Locks nest: two locks need two unlocks before the block may be resized again.
  ++entry->lockCount;
  lastError_ = 0;
}

void MemoryRegistry::UnlockHandleBlock(Handle handle) {
  HandleEntry* entry = LiveHandle(handle);
  if (!entry) return;
  // An unlock with no lock outstanding leaves the count at 0 and still reports success.
  if (entry->lockCount > 0) --entry->lockCount;
  lastError_ = 0;
}

// The -111 for a bad handle fits in SInt8 and differs from both -128 and 0.
SInt8 MemoryRegistry::GetHandleBlockState(Handle handle) {
  HandleEntry* entry = LiveHandle(handle);
  if (!entry) return kErrBadHandle;
  lastError_ = 0;
  return entry->lockCount != 0 ? -128 : 0;
}

// Restores locked or unlocked, not the depth. With a count of 3, setting state 0 drops it to 0,
// and setting -128 (0x80 as a byte) then raises it to 1 only; a count already above 0 is kept.
void MemoryRegistry::SetHandleBlockState(Handle handle, SInt8 state) {
  HandleEntry* entry = LiveHandle(handle);
  if (!entry) return;
  if (static_cast<UInt8>(state) & 0x80) {
    if (entry->lockCount == 0) entry->lockCount = 1;
  } else {
    entry->lockCount = 0;
  }
  lastError_ = 0;
}

void MemoryRegistry::SetHandleBlockSize(Handle handle, UInt32 size) {
  HandleEntry* entry = LiveHandle(handle);
  if (!entry) return;
  // Even shrinking is refused while locked, because realloc may move the block for any size and
  // callers may hold its address.
  if (entry->lockCount != 0 || size > kLargestBlock) {
    lastError_ = kErrMemFull;
    return;
  }
  Ptr oldBlock = *handle;
  // realloc to 0 would release the block, so size 0 takes a fresh one.
  void* newBlock = size == 0 ? std::malloc(0) : std::realloc(oldBlock, size);
  // A failed realloc leaves the old block allocated, so the handle and both maps are still right
  // as they stand.
  if (!newBlock) {
    lastError_ = kErrMemFull;
    return;
  }
  // Only the size 0 path still owns the old block here; realloc has already dealt with it
  // otherwise.
  if (size == 0) std::free(oldBlock);
  // Copied out because entry points into the map about to lose it. Both maps are keyed by the data
  // address, so both must be rekeyed when the block moves, while the handle and its lock count
  // carry over.
  HandleEntry kept = *entry;
  // Erasing first means the inserts reuse room already there and cannot fail.
  handles_.Erase(oldBlock);
  ptrBlocks_.Erase(oldBlock);
  handles_.Insert(newBlock, kept);
  ptrBlocks_.Insert(newBlock, BlockInfo{static_cast<SInt32>(size), kHandleData});
  *handle = static_cast<Ptr>(newBlock);
  lastError_ = 0;
}

// Source must stay valid across the resize, so it cannot point into this handle's own data, which
// may move. A locked handle gives -108 even for a count of 0, as the resize is still attempted.
OSErr MemoryRegistry::AppendToHandleBlock(const void* source, Handle handle, SInt32 count) {
  if (count < 0) {
    lastError_ = kErrNegativeSize;
    return kErrNegativeSize;
  }
  SInt32 oldSize = GetHandleBlockSize(handle);
  if (oldSize < 0) {
    lastError_ = kErrBadHandle;
    return kErrBadHandle;
  }
  // Added in 64 bits: 0x7FFFFFFF plus 1 would overflow an SInt32, but here gives 0x80000000 and is
  // refused by the limit.
  UInt64 newSize = static_cast<UInt64>(oldSize) + static_cast<UInt64>(count);
  if (newSize <= kLargestBlock) SetHandleBlockSize(handle, static_cast<UInt32>(newSize));
  if (newSize > kLargestBlock || lastError_ != 0) {
    lastError_ = kErrMemFull;
    return kErrMemFull;
  }
  // The master pointer is read afresh since the resize may have changed it. With a count of 0 the
  // source is never touched and may be null.
  if (count > 0) std::memcpy(*handle + oldSize, source, static_cast<size_t>(count));
  lastError_ = 0;
  return 0;
}

// Needs the exact start of a handle's data block; an address inside it, a plain block or a master
// pointer gives -115.
Handle MemoryRegistry::FindHandleOfBlock(const void* block) {
  HandleEntry* entry = handles_.Find(block);
  if (!entry) {
    lastError_ = kErrNoHandleForBlock;
    return nullptr;
  }
  lastError_ = 0;
  return entry->handle;
}

OSErr MemoryRegistry::DuplicateHandleBlock(Handle* handle) {
  // Checked before its master pointer is read, which a dispose has freed;
  // no copy can be made of what is not there.
  if (!handle || !LiveHandle(*handle)) {
    lastError_ = kErrMemFull;
    return kErrMemFull;
  }
  SInt32 size = GetHandleBlockSize(*handle);
  if (size == 0) {
    lastError_ = kErrBadHandle;
    return kErrBadHandle;
  }
  // The copy starts unlocked whatever the original's count. The caller's variable is overwritten
  // only on success, so a caller that still needs the original must keep its handle elsewhere.
  Handle copy = NewHandleBlock(size);
  if (!copy) {
    lastError_ = kErrMemFull;
    return kErrMemFull;
  }
  std::memcpy(*copy, **handle, static_cast<size_t>(size));
  *handle = copy;
  lastError_ = 0;
  return 0;
}

// The two registries live in static storage and are never destroyed, so no
// static constructor or destructor runs and no allocation is needed to make
// them.
MemoryRegistry& GeneralMemoryRegistry() {
  // A byte array alone has an alignment of 1, so alignas is what makes it fit to hold the
  // registry.
  alignas(MemoryRegistry) static unsigned char storage[sizeof(MemoryRegistry)];
  static MemoryRegistry* registry = ::new (static_cast<void*>(storage)) MemoryRegistry();
  return *registry;
}

MemoryRegistry& AudioMemoryRegistry() {
  alignas(MemoryRegistry) static unsigned char storage[sizeof(MemoryRegistry)];
  static MemoryRegistry* registry = ::new (static_cast<void*>(storage)) MemoryRegistry();
  return *registry;
}

void InitMemoryZone() {}

void InitMemoryRegistries(SInt32 phase, SInt32 priority) {
  // Other arguments do nothing, which is enough because the registry is made on first use anyway.
  if (phase == 1 && priority == 65535) GeneralMemoryRegistry();
}

void ExitMemoryRegistries() {}

void InitMemoryRegistries_Audio() { AudioMemoryRegistry(); }

// Both registries' routines, one set of bodies.
#define DUVUVU_MEMORY_ROUTINES(SUFFIX, REGISTRY)                                                      \
  void ClearMemoryError##SUFFIX() { REGISTRY().ClearMemoryError(); }                                  \
  OSErr GetMemoryError##SUFFIX() { return REGISTRY().GetMemoryError(); }                              \
  Ptr NewPtrBlock##SUFFIX(SInt32 size) { return REGISTRY().NewPtrBlock(size); }                       \
  Ptr NewPtrBlockClear##SUFFIX(UInt32 size) { return REGISTRY().NewPtrBlockClear(size); }             \
  void DisposePtrBlock##SUFFIX(void* block) { REGISTRY().DisposePtrBlock(block); }                    \
  SInt32 GetPtrBlockSize##SUFFIX(const void* block) { return REGISTRY().GetPtrBlockSize(block); }     \
  void SetPtrBlockSize##SUFFIX(void* block, SInt32 size) { REGISTRY().SetPtrBlockSize(block, size); } \
  Handle NewHandleBlock##SUFFIX(SInt32 size) { return REGISTRY().NewHandleBlock(size); }              \
  Handle NewHandleBlockClear##SUFFIX(SInt32 size) { return REGISTRY().NewHandleBlockClear(size); }    \
  void DisposeHandleBlock##SUFFIX(Handle handle) { REGISTRY().DisposeHandleBlock(handle); }           \
  SInt32 GetHandleBlockSize##SUFFIX(Handle handle) { return REGISTRY().GetHandleBlockSize(handle); }  \
  SInt32 PreLockHandleBlock1##SUFFIX(Handle handle) { return REGISTRY().GetHandleBlockSize(handle); } \
  SInt32 PreLockHandleBlock2##SUFFIX(Handle handle) { return REGISTRY().GetHandleBlockSize(handle); } \
  void LockHandleBlock##SUFFIX(Handle handle) { REGISTRY().LockHandleBlock(handle); }                 \
  void UnlockHandleBlock##SUFFIX(Handle handle) { REGISTRY().UnlockHandleBlock(handle); }             \
  SInt8 GetHandleBlockState##SUFFIX(Handle handle) { return REGISTRY().GetHandleBlockState(handle); } \
  void SetHandleBlockState##SUFFIX(Handle handle, SInt8 state) {                                      \
    REGISTRY().SetHandleBlockState(handle, state);                                                    \
  }                                                                                                   \
  void SetHandleBlockSize##SUFFIX(Handle handle, UInt32 size) { REGISTRY().SetHandleBlockSize(handle, size); } \
  OSErr AppendToHandleBlock##SUFFIX(const void* source, Handle handle, SInt32 count) {                \
    return REGISTRY().AppendToHandleBlock(source, handle, count);                                     \
  }                                                                                                   \
  Handle FindHandleOfBlock##SUFFIX(const void* block) { return REGISTRY().FindHandleOfBlock(block); } \
  OSErr DuplicateHandleBlock##SUFFIX(Handle* handle) { return REGISTRY().DuplicateHandleBlock(handle); }

// The empty suffix yields the plain names, such as NewPtrBlock, and the second line yields
// NewPtrBlock_Audio. Both PreLock routines only query the size: they lock nothing but do set the
// last error.
DUVUVU_MEMORY_ROUTINES(, GeneralMemoryRegistry)
DUVUVU_MEMORY_ROUTINES(_Audio, AudioMemoryRegistry)

#undef DUVUVU_MEMORY_ROUTINES

void SetMemoryError(OSErr code) { GeneralMemoryRegistry().SetMemoryError(code); }
