
/*
 * Exercises the small building blocks of the library: dimension limits, status and
 * value-or-failure results, spans, member callbacks and file mappings. Ownership is checked by
 * counting, either live Tracked objects or open descriptors, with the count expected to return to
 * its starting value once a scope closes. Make and Chain feed the StatusOr test, with Chain
 * passing Make's failure through the assign-or-return macro. The mapping tests write their own
 * input into a scratch directory.
 */
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "jxl/base/memory_mapped_file.h"
#include "jxl/base/method_callback.h"
#include "jxl/base/override.h"
#include "jxl/base/size_constraints.h"
#include "jxl/base/span.h"
#include "jxl/base/status.h"
#include "tests/support/scratch_dir.h"

namespace jxl {
namespace {


TEST(SizeConstraints, DefaultLimitsAreExact) {
  struct Case {
    uint64_t xsize, ysize;
    bool accepted;
  };
  // Each limit is tried at its exact value and one above. 1048576 x 1048576 is 2^40 pixels, just
  // the default maximum; one more row adds 2^20 pixels and fails on the product, although both
  // sides are still within 2^30.
  const Case cases[] = {
      {1073741824, 1, true},        {1073741825, 1, false},      {1, 1073741825, false},
      {1048576, 1048576, true},     {1048576, 1048577, false},   {0, 1, false},
      {1, 0, false},                {1, 1, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VerifyDimensions(nullptr, c.xsize, c.ysize), c.accepted) << c.xsize << "x" << c.ysize;
  }
  const SizeConstraints small{100, 50, 1000};
  EXPECT_TRUE(VerifyDimensions(&small, 100, 10));
  EXPECT_FALSE(VerifyDimensions(&small, 100, 11));  // 1100 pixels
  EXPECT_FALSE(VerifyDimensions(&small, 101, 1));
  EXPECT_FALSE(VerifyDimensions(&small, 1, 51));
}

// Counts how often it is constructed and destroyed, to see what StatusOr owns.
struct Tracked {
  // Moved-from objects count as alive until destroyed, so zero means that every construction,
  // moves included, was matched by a destructor.
  static inline int alive = 0;
  int value;
  explicit Tracked(int v) : value(v) { ++alive; }
  Tracked(Tracked&& other) noexcept : value(other.value) { ++alive; }
  ~Tracked() { --alive; }
};

StatusOr<Tracked> Make(bool ok) {
  if (!ok) return JXL_FAILURE("no");
  return Tracked(7);
}

Status Chain(bool ok, int* out) {
  // On failure the macro returns from Chain here, before out is written.
  JXL_ASSIGN_OR_RETURN(Tracked t, Make(ok));
  *out = t.value;
  return OkStatus();
}

TEST(StatusOr, OwnsItsValueOnlyOnSuccess) {
  {
    StatusOr<Tracked> failed = Make(false);
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.status().code(), StatusCode::kGenericError);
    EXPECT_EQ(Tracked::alive, 0);
  }
  EXPECT_EQ(Tracked::alive, 0);
  {
    StatusOr<Tracked> held = Make(true);
    ASSERT_TRUE(held.ok());
    EXPECT_EQ(held.value_().value, 7);
    // The move copies the success code, so held stays ok and still destroys its moved-from Tracked
    // at the end of the scope.
    StatusOr<Tracked> moved = std::move(held);
    EXPECT_EQ(std::move(moved).value_().value, 7);
  }
  EXPECT_EQ(Tracked::alive, 0);
  int out = 0;
  EXPECT_TRUE(Chain(true, &out).ok());
  EXPECT_EQ(out, 7);
  EXPECT_EQ(static_cast<int>(Chain(false, &out).code()), 1);
  // A success handed over without a value is a failure, never an empty value.
  EXPECT_FALSE(StatusOr<Tracked>(OkStatus()).ok());
}

Status FailsThrough() {
  JXL_RETURN_IF_ERROR(Status(false));
  return OkStatus();
}

TEST(Status, FailuresAreOneAndPropagate) {
  EXPECT_TRUE(Status(true).ok());
  EXPECT_EQ(static_cast<int32_t>(FailsThrough().code()), 1);
  EXPECT_EQ(static_cast<int>(Override::kDefault), -1);
  EXPECT_TRUE(ApplyOverride(Override::kDefault, true));
  EXPECT_FALSE(ApplyOverride(Override::kOff, true));
  EXPECT_TRUE(ApplyOverride(Override::kOn, false));
}

TEST(Span, ViewsAndDropsPrefixes) {
  std::vector<uint8_t> bytes = {1, 2, 3, 4};
  Span<const uint8_t> view(bytes);
  EXPECT_EQ(view.size(), 4u);
  EXPECT_TRUE(view.remove_prefix(3));
  EXPECT_EQ(view[0], 4);
  // One element is left, so dropping two is refused and the view keeps its size.
  EXPECT_FALSE(view.remove_prefix(2));
  EXPECT_EQ(view.size(), 1u);
}

class Counter {
 public:
  // The running total shows that both calls reach the same object: 0 + 2 + 3 gives 5, then 5 + 1 +
  // 1 gives 7.
  int Add(int a, int b) { return total_ += a + b; }
  int total_ = 0;
};

TEST(MethodToCCallback, CallsTheMemberOnTheOpaqueObject) {
  Counter counter;
  // The method is a template argument, not stored state, which is why a plain function pointer is
  // enough.
  int (*callback)(void*, int, int) = METHOD_TO_C_CALLBACK(&Counter::Add);
  EXPECT_EQ(callback(&counter, 2, 3), 5);
  EXPECT_EQ(callback(&counter, 1, 1), 7);
}

using lumra::testing::OpenDescriptorCount;
using MappedFileTest = lumra::testing::ScratchDirTest;

TEST_F(MappedFileTest, FailuresLeaveNothingOpen) {
  // Comparing with a baseline keeps the test independent of descriptors the process already holds.
  const int before = OpenDescriptorCount();
  const std::string empty = Write("empty", "");
  for (const std::string& path : {dir_ + "/missing", dir_, empty}) {
    StatusOr<MemoryMappedFile> mapped = MemoryMappedFile::Init(path.c_str());
    EXPECT_FALSE(mapped.ok()) << path;
  }
  EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST_F(MappedFileTest, MoveAssignmentReleasesTheOlderMapping) {
  const int before = OpenDescriptorCount();
  const std::string a = Write("a", "first");
  const std::string b = Write("b", "second!");
  {
    StatusOr<MemoryMappedFile> first = MemoryMappedFile::Init(a.c_str());
    StatusOr<MemoryMappedFile> second = MemoryMappedFile::Init(b.c_str());
    ASSERT_TRUE(first.ok() && second.ok());
    MemoryMappedFile target = std::move(first).value_();
    EXPECT_EQ(target.size(), 5u);
    // Each live mapping keeps one descriptor, its file, because the separate mapping handle stays
    // -1.
    EXPECT_EQ(OpenDescriptorCount(), before + 2);
    // This destroys the record of the first file and closes its descriptor. The wrapper second
    // stays ok but now holds a null record, so it releases nothing later.
    target = std::move(second).value_();
    EXPECT_EQ(OpenDescriptorCount(), before + 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(target.data()), target.size()), "second!");
    MemoryMappedFile moved_from;
    MemoryMappedFile taker = std::move(target);
    (void)moved_from;
    EXPECT_EQ(taker.size(), 7u);
  }
  EXPECT_EQ(OpenDescriptorCount(), before);
}

}  // namespace
}  // namespace jxl
