// Speed of the recovery code's arithmetic, built and run by bench/erasure.sh. Not part of the
// programs. Prints Markdown tables of medians, each a rate per second of this thread's processor
// time (a shared machine's other work does not count against it, as it would against the
// clock on the wall):
//   - the region kernel (target ^= c * source), per field and per kernel this processor runs:
//     on 32 KiB in the cache, and on 32 KiB chunks added into a target of 32 MiB (a part's size),
//     as the splitter adds each chunk of a part into every recovery buffer;
//   - encoding k data shards of 1 MiB into m recovery shards (8+1, 8+4, 99+4, and 300+4 in
//     GF(2^16)) in 32 KiB chunks, and rebuilding m lost data shards of the same sets, per kernel.
//
//   erasure_kernels [--runs N] [--smoke]
//     --runs N   measurements per figure, the median printed (default 11)
//     --smoke    few and small measurements, as a check that the bench works
#include <time.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "erasure/erasure_code.h"
#include "erasure/galois_field.h"
#include "erasure/rebuild_plan.h"
#include "erasure/region_kernel.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kChunk = 32 * 1024;
constexpr double kMiB = 1024.0 * 1024.0;

struct Settings {
  int runs = 11;
  size_t large_target = 32 * 1024 * 1024;
  size_t shard_bytes = 1024 * 1024;
  double least_seconds = 0.02;  // each measurement repeats its work at least this long
};

Bytes random_bytes(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(count);
  for (uint8_t& byte : bytes) {
    byte = static_cast<uint8_t>(random());
  }
  return bytes;
}

// Seconds of processor time this thread has used.
double thread_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median over `runs` measurements of the rate in MiB per second of processor time of
// `work`, which handles `bytes` bytes per call; each measurement repeats it for at least
// `least_seconds` of processor time.
double median_rate(const Settings& settings, size_t bytes, const std::function<void()>& work) {
  // Warm-up (tables built, pages touched), and how many calls fill a measurement: the clock is
  // read before and after a batch, never between calls, since reading it costs a system call.
  const double warm_up_start = thread_seconds();
  work();
  const double one_call = std::max(thread_seconds() - warm_up_start, 1e-7);
  const size_t calls = std::max<size_t>(1, static_cast<size_t>(settings.least_seconds / one_call));
  std::vector<double> rates;
  for (int run = 0; run < settings.runs; ++run) {
    const double start = thread_seconds();
    for (size_t call = 0; call < calls; ++call) {
      work();
    }
    const double seconds = std::max(thread_seconds() - start, 1e-9);
    rates.push_back(static_cast<double>(bytes) * static_cast<double>(calls) / kMiB / seconds);
  }
  return median(rates);
}

const char* field_name(Field field) {
  return field == Field::gf256 ? "GF(2^8)" : "GF(2^16)";
}

void region_kernel_table(const Settings& settings) {
  std::printf("#### Region kernel (target ^= c * source), MiB/s of source\n\n");
  std::printf("| field | kernel | 32 KiB in cache | 32 KiB chunks into %zu MiB |\n",
              settings.large_target >> 20);
  std::printf("|---|---|---:|---:|\n");
  const Bytes source = random_bytes(kChunk, 1);
  Bytes small_target = random_bytes(kChunk, 2);
  Bytes large_target = random_bytes(settings.large_target, 3);
  const RegionKernelList list = available_region_kernels();
  for (Field field : {Field::gf256, Field::gf65536}) {
    const uint16_t c = field == Field::gf256 ? 0x53 : 0x1234;
    for (int k = 0; k < list.count; ++k) {
      use_region_kernel(list.kernels[k]->name);
      const double in_cache = median_rate(settings, kChunk, [&] {
        multiply_accumulate(field, c, source.data(), kChunk, small_target.data(), 0);
      });
      const double streaming = median_rate(settings, settings.large_target, [&] {
        for (size_t offset = 0; offset < settings.large_target; offset += kChunk) {
          multiply_accumulate(field, c, source.data(), kChunk, large_target.data(), offset);
        }
      });
      std::printf("| %s | %s | %.0f | %.0f |\n", field_name(field), list.kernels[k]->name, in_cache,
                  streaming);
    }
  }
  std::printf("\n");
}

struct Set {
  ErasureCode code;
  std::vector<Bytes> data;
  std::vector<Bytes> recovery;
  std::vector<uint8_t*> recovery_pointers;
};

Set make_set(int k, int m, size_t shard_bytes) {
  Set set;
  set.code = make_erasure_code(k, m, shard_bytes).code;
  for (int j = 0; j < k; ++j) {
    set.data.push_back(random_bytes(shard_bytes, static_cast<uint32_t>(10 + j)));
  }
  set.recovery.assign(static_cast<size_t>(m), Bytes(shard_bytes, 0));
  for (Bytes& shard : set.recovery) {
    set.recovery_pointers.push_back(shard.data());
  }
  return set;
}

// Every data shard added to the recovery shards in chunks, as the splitter reads a part.
void encode(Set& set) {
  for (Bytes& shard : set.recovery) {
    std::fill(shard.begin(), shard.end(), 0);
  }
  for (int j = 0; j < set.code.data_count; ++j) {
    for (size_t offset = 0; offset < set.code.shard_bytes; offset += kChunk) {
      const size_t bytes = std::min(kChunk, set.code.shard_bytes - offset);
      add_to_recovery(set.code, j, set.data[static_cast<size_t>(j)].data() + offset, bytes, offset,
                      set.recovery_pointers.data());
    }
  }
}

// The first m data shards lost and rebuilt from the others and every recovery shard.
void rebuild(const Set& set, const RebuildPlan& plan, std::vector<Bytes>& outputs,
             std::vector<uint8_t*>& output_pointers) {
  for (Bytes& shard : outputs) {
    std::fill(shard.begin(), shard.end(), 0);
  }
  for (size_t s = 0; s < plan.sources.size(); ++s) {
    const ShardId id = plan.sources[s];
    const Bytes& source = id.kind == ShardKind::data ? set.data[static_cast<size_t>(id.index)]
                                                     : set.recovery[static_cast<size_t>(id.index)];
    for (size_t offset = 0; offset < set.code.shard_bytes; offset += kChunk) {
      const size_t bytes = std::min(kChunk, set.code.shard_bytes - offset);
      add_to_rebuilt(set.code, plan, s, source.data() + offset, bytes, offset,
                     output_pointers.data());
    }
  }
}

void coding_table(const Settings& settings) {
  std::printf(
      "#### Encoding and rebuilding shards of %zu KiB in chunks of 32 KiB, MiB/s of "
      "data shards\n\n",
      settings.shard_bytes >> 10);
  std::printf("| shards | field | kernel | encode | rebuild m lost data shards |\n");
  std::printf("|---|---|---|---:|---:|\n");
  const int shapes[][2] = {{8, 1}, {8, 4}, {99, 4}, {300, 4}};
  const RegionKernelList list = available_region_kernels();
  for (const auto& shape : shapes) {
    Set set = make_set(shape[0], shape[1], settings.shard_bytes);
    encode(set);
    std::vector<int> lost;
    std::vector<int> usable;
    for (int r = 0; r < shape[1]; ++r) {
      lost.push_back(r);
      usable.push_back(r);
    }
    const RebuildPlan plan = plan_rebuild(set.code, lost, usable).plan;
    std::vector<Bytes> outputs(lost.size(), Bytes(settings.shard_bytes));
    std::vector<uint8_t*> output_pointers;
    for (Bytes& shard : outputs) {
      output_pointers.push_back(shard.data());
    }
    const size_t data_bytes = static_cast<size_t>(shape[0]) * settings.shard_bytes;
    for (int k = 0; k < list.count; ++k) {
      use_region_kernel(list.kernels[k]->name);
      const double encoding = median_rate(settings, data_bytes, [&] { encode(set); });
      const double rebuilding =
          median_rate(settings, data_bytes, [&] { rebuild(set, plan, outputs, output_pointers); });
      for (size_t o = 0; o < lost.size(); ++o) {
        if (outputs[o] != set.data[o]) {
          std::fprintf(stderr, "erasure_kernels: rebuilt shard %zu differs\n", o);
          std::exit(1);
        }
      }
      std::printf("| %d+%d | %s | %s | %.0f | %.0f |\n", shape[0], shape[1],
                  field_name(set.code.field), list.kernels[k]->name, encoding, rebuilding);
    }
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      settings.runs = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--smoke") == 0) {
      settings.runs = 1;
      settings.large_target = 1024 * 1024;
      settings.shard_bytes = 64 * 1024;
      settings.least_seconds = 0.001;
    } else {
      std::fprintf(stderr, "erasure_kernels: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (settings.runs < 1) {
    std::fprintf(stderr, "erasure_kernels: --runs needs a number above 0\n");
    return 2;
  }
  region_kernel_table(settings);
  coding_table(settings);
  return 0;
}
