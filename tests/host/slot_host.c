// A host that has never seen our header: it loads the library at run time and calls every slot of
// the encoder by its number.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef void (*Function)(void);
typedef struct {
  const Function* slots;
} Encoder;

#ifdef _WIN32
#include <windows.h>
static Function find_export(const char* path, const char* name) {
  const HMODULE library = LoadLibraryA(path);
  return library ? (Function)GetProcAddress(library, name) : NULL;
}
#else
#include <dlfcn.h>
static Function find_export(const char* path, const char* name) {
  void* const library = dlopen(path, RTLD_NOW);
  return library ? (Function)dlsym(library, name) : NULL;
}
#endif

// The slot as a function with this result and these parameters after the encoder.
#define SLOT0(encoder, number, Result) ((Result(*)(Encoder*))(encoder)->slots[number])
#define SLOT(encoder, number, Result, ...) \
  ((Result(*)(Encoder*, __VA_ARGS__))(encoder)->slots[number])
#define COUNT(array) (sizeof(array) / sizeof *(array))
#define CHECK(condition) CHECK_SLOT(-1, condition)
#define CHECK_SLOT(slot, condition) check(condition, #condition, __LINE__, slot)

static const uint32_t kNotImplemented = 0x80004001, kFail = 0x80004005;
enum { kWidth = 100, kHeight = 70, kAlignedSide = 128, kFrames = 10 };

static Encoder* (*create_encoder)(void);

static void check(int holds, const char* condition, int line, int slot) {
  if (holds) return;
  fprintf(stderr, "line %d: not true: %s\n", line, condition);
  if (slot >= 0) fprintf(stderr, "  for slot %d\n", slot);
  exit(EXIT_FAILURE);
}

static void destroy(Encoder* e) { SLOT(e, 0, void, uint32_t)(e, 1); }

// ---- Slots that answer ----

static void check_fixed_answers(Encoder* e) {
  static const int zero[] = {6, 9, 10, 11, 19, 23, 48, 49, 50, 64};
  for (size_t i = 0; i < COUNT(zero); ++i) {
    CHECK_SLOT(zero[i], SLOT0(e, zero[i], uint32_t)(e) == 0);
  }
  CHECK(SLOT0(e, 47, uint32_t)(e) == kFail);
  CHECK(SLOT0(e, 55, uint32_t)(e) == kFail);
  CHECK(SLOT(e, 26, uint32_t, int32_t)(e, -7) == 7);
  CHECK(SLOT(e, 38, int32_t, uint32_t)(e, 5) == 1);
  CHECK(SLOT(e, 38, int32_t, uint32_t)(e, 6) == 0);
}

static void check_parameters(Encoder* e) {
  const uint32_t only_supported = 0x3C11C, only_settable = 0x1E003, ctu_size = 0x42008;
  CHECK(SLOT(e, 1, int32_t, uint32_t)(e, only_supported) == 1);
  CHECK(SLOT(e, 1, int32_t, uint32_t)(e, only_settable) == 0);
  CHECK(SLOT(e, 2, int32_t, uint32_t)(e, only_supported) == 0);
  CHECK(SLOT(e, 2, int32_t, uint32_t)(e, only_settable) == 1);
  const int32_t size = 32;
  CHECK(SLOT(e, 63, int32_t, uint32_t, const void*, uint32_t)(e, ctu_size, &size, 4) == 1);
  CHECK(SLOT(e, 63, int32_t, uint32_t, const void*, uint32_t)(e, ctu_size, &size, 2) == 0);
}

static void check_settings_read_back(Encoder* e) {
  char pattern[400];
  CHECK(SLOT(e, 12, int32_t, const char*)(e, "IBP") == 1);
  CHECK(SLOT(e, 13, uint32_t, char*)(e, pattern) == 0 && strcmp(pattern, "IBP") == 0);
  CHECK(SLOT(e, 15, float, float)(e, 1.5f) == 1.5f);
  CHECK(SLOT(e, 16, uint32_t, uint32_t)(e, 123456) == 123456);

  uint32_t width = 0, height = 0, count = 0;
  CHECK(SLOT(e, 18, uint32_t, uint32_t, uint32_t)(e, 1920, 1080) == 0);
  CHECK(SLOT(e, 20, uint32_t, uint32_t*, uint32_t*)(e, &width, &height) == 0);
  CHECK(width == 1920 && height == 1088);
  SLOT(e, 21, void, int32_t)(e, 7);
  CHECK(SLOT0(e, 22, int32_t)(e) == 7);
  CHECK(SLOT(e, 24, int32_t, int32_t)(e, 0) == 1);
  CHECK(SLOT(e, 37, uint32_t, uint32_t*)(e, &count) == 0 && count == 2);
}

static void check_thread_counts(Encoder* e) {
  uint32_t (*const for_memory)(Encoder*, uint32_t, int32_t, int32_t, int32_t, uint8_t, int32_t*) =
      SLOT(e, 53, uint32_t, uint32_t, int32_t, int32_t, int32_t, uint8_t, int32_t*);
  int32_t estimate = 0;
  CHECK(for_memory(e, 4000, 1920, 1080, 0, 0, &estimate) == 0 && estimate > 0);
  CHECK(for_memory(e, 4000, 1920, 1080, 0, 1, &estimate) == kNotImplemented);
  uint32_t count = 0;
  CHECK(SLOT(e, 52, int32_t, int32_t)(e, 40) == 1);
  CHECK(SLOT(e, 54, uint32_t, uint32_t*)(e, &count) == 0 && count == 32);
}

// ---- Slots that show in the stream ----

typedef struct {
  uint8_t bytes[1 << 18];
  uint32_t size;
  char order[kFrames + 1];  // the user values as digits; 'I' for an intra picture
  int frames;
} Stream;

static void collect(void* context, const uint8_t* data, uint32_t size, uint64_t user_value,
                    int32_t intra) {
  Stream* const stream = context;
  CHECK(stream->frames < kFrames && size <= sizeof stream->bytes - stream->size);
  memcpy(stream->bytes + stream->size, data, size);
  stream->size += size;
  stream->order[stream->frames++] = intra ? 'I' : (char)('0' + user_value);
}

static Encoder* create_configured_encoder(void) {
  Encoder* const e = create_encoder();
  SLOT(e, 18, uint32_t, uint32_t, uint32_t)(e, kWidth, kHeight);
  SLOT(e, 12, int32_t, const char*)(e, "IBBBPBBB");
  SLOT(e, 52, int32_t, int32_t)(e, 1);
  return e;
}

// Encodes a moving texture and destroys the encoder.
static void encode(Encoder* e, Stream* stream) {
  static uint8_t picture[kAlignedSide * kAlignedSide * 3 / 2];
  memset(stream, 0, sizeof *stream);
  SLOT(e, 8, void, void*, Function)(e, stream, (Function)collect);
  CHECK(SLOT(e, 3, uint32_t, uint32_t)(e, 0) == 0);
  for (uint32_t n = 0; n < kFrames; ++n) {
    for (uint32_t i = 0; i < sizeof picture; ++i) {
      picture[i] = (uint8_t)((i % kAlignedSide + n) * (i / kAlignedSide) / 8);
    }
    CHECK(SLOT(e, 7, uint32_t, const uint8_t*, uint64_t, uint64_t, uint64_t, uint64_t, int32_t)(
              e, picture, 0, 0, n, 0, 0) == 0);
  }
  SLOT0(e, 5, void)(e);
  int64_t delivered = 0;
  CHECK(SLOT(e, 62, int64_t, int64_t*)(e, &delivered) == kFrames && delivered == kFrames);
  CHECK(SLOT(e, 52, int32_t, int32_t)(e, 1) == 0);  // flushed, but not closed
  SLOT0(e, 4, void)(e);
  CHECK(SLOT(e, 52, int32_t, int32_t)(e, 1) == 1);
  destroy(e);
}

static int encodes_like(Encoder* e, const Stream* expected) {
  static Stream stream;
  encode(e, &stream);
  return stream.size == expected->size && memcmp(stream.bytes, expected->bytes, stream.size) == 0;
}

static void check_setters_change_the_stream(const Stream* plain) {
  static const struct {
    int slot;
    uint32_t value;
  } setters[] = {{30, 0}, {32, 0}, {40, 120 << 8}, {41, 0}, {42, 1}, {43, 1}, {44, 1}, {56, 1}};
  for (size_t i = 0; i < COUNT(setters); ++i) {
    Encoder* const e = create_configured_encoder();
    SLOT(e, setters[i].slot, void, uint32_t)(e, setters[i].value);
    CHECK_SLOT(setters[i].slot, !encodes_like(e, plain));
  }

  Encoder* e = create_configured_encoder();
  SLOT(e, 14, void, float)(e, 1.0f);  // brings the next IDR picture forward
  CHECK(!encodes_like(e, plain));

  e = create_configured_encoder();
  SLOT(e, 17, void, int32_t, int32_t, int32_t)(e, 28, 29, 40);
  CHECK(!encodes_like(e, plain));
}

static void check_idle_slots_change_nothing(const Stream* plain) {
  static const int idle[] = {27, 28, 29, 31, 33, 34, 35, 36, 39, 51, 57, 58, 59, 60, 61};
  for (uint32_t value = 0; value <= 1; ++value) {
    Encoder* const e = create_configured_encoder();
    for (size_t i = 0; i < COUNT(idle); ++i) SLOT(e, idle[i], void, uint32_t)(e, value);
    CHECK(encodes_like(e, plain));
  }
}

static void check_max_bitrate_raises_the_level(void) {
  static Stream stream;
  enum { kVpsLevelOffset = 24 };  // behind the start code and three escape bytes
  Encoder* const e = create_configured_encoder();
  SLOT(e, 40, void, uint32_t)(e, 255 << 8);
  SLOT(e, 16, uint32_t, uint32_t)(e, 100000);
  SLOT(e, 25, void, uint32_t, uint32_t)(e, 20000000, 0);
  encode(e, &stream);
  CHECK(stream.bytes[kVpsLevelOffset] == 123);
}

// The request is built by byte offset, so that its packing is checked too.
static void check_stream_headers(const Stream* plain) {
  struct {
    int32_t width, height;
    float frame_rate;
    uint32_t bitrates_and_reserved[3];
    int32_t aspect_ratio[2];
  } target = {kWidth, kHeight, 29.97f, {0}, {kWidth, kHeight}};
  const void *const target_address = &target, *const bytes = plain->bytes;
  uint32_t request[11];
  for (int set = 0; set < 3; ++set) {
    request[3 * set] = plain->size;
    memcpy(&request[3 * set + 1], &bytes, 8);
  }
  memcpy(&request[9], &target_address, 8);

  Encoder* const e = create_encoder();
  CHECK(SLOT(e, 45, uint32_t, void*)(e, request) == 0);
  CHECK(SLOT(e, 46, int32_t, void*)(e, request) == 1);
  target.width += 2;
  CHECK(SLOT(e, 45, uint32_t, void*)(e, request) == kFail && request[0] == 82);
  destroy(e);
}

int main(int argc, char** argv) {
  CHECK(argc == 2);
  create_encoder = (Encoder * (*)(void)) find_export(argv[1], "DidaviDEDORIZurodar");
  CHECK(create_encoder != NULL);

  Encoder* const e = create_encoder();
  check_fixed_answers(e);
  check_parameters(e);
  check_settings_read_back(e);
  check_thread_counts(e);
  destroy(e);

  static Stream plain;
  encode(create_configured_encoder(), &plain);
  CHECK(strcmp(plain.order, "I4123I5679") == 0);
  check_setters_change_the_stream(&plain);
  check_idle_slots_change_nothing(&plain);
  check_max_bitrate_raises_the_level();
  check_stream_headers(&plain);
  return EXIT_SUCCESS;
}
