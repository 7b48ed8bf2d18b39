/*
 * quorle: decoding and encoding of files coded with a static Huffman code.
 *
 * A coded file is one bit stream, most significant bit of each byte first: a
 * header that lists the leaves of the code tree with their code lengths, then
 * the codes of the symbols and the code of the end-of-data leaf. Decoding
 * stops at that code; bits after it are never read.
 *
 * Every function here may be called from any thread. A decoder keeps state
 * between calls and belongs to one thread at a time; any number of decoders
 * may run at once. Nothing here prints, exits or opens a path.
 *
 * Errors of the data are the two integer codes the programs report:
 * QUORLE_ERROR_INPUT_EXHAUSTED (0), the data ended before the end-of-data
 * code, and QUORLE_ERROR_NO_SUCH_CODE (100), the header or a code names no
 * leaf. Before a decoder reports either, it delivers every byte decoded before
 * it: a damaged file gives back as much as can be had.
 *
 * **NEVER TEST AN ERROR CODE FOR TRUTH: NO ERROR IS QUORLE_ERROR_NONE (-1)
 * AND AN ERROR CAN BE 0.** `if (result.error)` is true on success and false
 * when the data ended early. Test the status (`status == QUORLE_ERROR`) or
 * compare the code with QUORLE_ERROR_NONE. (The values are the numbers the
 * programs print in their error lines, so they stay.) C++: quorle.hpp gives
 * the error as an std::optional of the enum class quorle::DataError.
 */
#ifndef QUORLE_H
#define QUORLE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define QUORLE_API __attribute__((visibility("default")))
#else
#define QUORLE_API
#endif

/* ---- version ---------------------------------------------------------- */

#define QUORLE_VERSION_MAJOR 0
#define QUORLE_VERSION_MINOR 1
#define QUORLE_VERSION_PATCH 0
#define QUORLE_VERSION_NUMBER \
    (QUORLE_VERSION_MAJOR * 10000 + QUORLE_VERSION_MINOR * 100 + QUORLE_VERSION_PATCH)
#define QUORLE_VERSION_STRING "0.1.0"

/* The library's version, which may be newer than the header's. */
QUORLE_API unsigned quorle_version_number(void);
QUORLE_API const char* quorle_version_string(void);

/* ---- the format -------------------------------------------------------- */

/* Flag bits of a header's first byte; the upper four bits are ignored. */
#define QUORLE_LONG_LENGTHS 0x01  /* code lengths are 16 bits, not 8 */
#define QUORLE_LONG_COUNT 0x02    /* the symbol count is 16 bits, not 8 */
#define QUORLE_TRAILING_BYTE 0x04 /* a byte appended after the last symbol */
#define QUORLE_WIDE_SYMBOLS 0x08  /* 16-bit symbols, written low byte first */

/* The symbol of the end-of-data leaf, which no real symbol can have. */
#define QUORLE_END_SYMBOL (-1)

/* ---- results ----------------------------------------------------------- */

/* **Not booleans: no error is -1 and the data ending early is 0** (see the
 * top of this file). */
#define QUORLE_ERROR_NONE (-1)
#define QUORLE_ERROR_INPUT_EXHAUSTED 0
#define QUORLE_ERROR_NO_SUCH_CODE 100

/* A short English sentence for an error code (0, 100 or -1). */
QUORLE_API const char* quorle_error_string(int error);

typedef enum {
    QUORLE_OK = 0,          /* done: the end-of-data code decoded, every byte delivered */
    QUORLE_NEED_INPUT = 1,  /* streaming: all input taken; give more, or say it is the last */
    QUORLE_NEED_OUTPUT = 2, /* the output room ran out; what fitted was written */
    QUORLE_ERROR = 3,       /* the data: error 0 or 100, every byte before it delivered */
    QUORLE_READ_ERROR = 4,  /* the read function failed */
    QUORLE_WRITE_ERROR = 5, /* the write function failed; nothing more was written */
    QUORLE_OUT_OF_MEMORY = 6,
    QUORLE_INVALID_ARGUMENT = 7, /* a null pointer or a position past its buffer */
    QUORLE_INPUT_CHANGED = 8     /* encoding: the second pass did not read what the first did */
} quorle_status;

/* A short English sentence for a status, as ZSTD_getErrorName and zError
 * give; "unknown status" for a value that is none of the above. */
QUORLE_API const char* quorle_status_string(quorle_status status);

typedef struct {
    size_t consumed; /* input bytes taken: never past the byte that ends the end-of-data code */
    size_t written;  /* output bytes written */
    int error;       /* QUORLE_ERROR_NONE (-1), or the data's error code: 0 is an error */
} quorle_result;

/* Callbacks. A read function fills up to `capacity` bytes and returns how many,
 * 0 at the end of the input, or -1 when reading failed. A write function
 * takes all `size` bytes and returns 0, or -1 when writing failed. */
typedef ptrdiff_t (*quorle_read_fn)(void* context, void* buffer, size_t capacity);
typedef int (*quorle_write_fn)(void* context, const void* bytes, size_t size);

/* ---- decoding a whole buffer -------------------------------------------- */

/* The most bytes the coded data at `src` can decode to, computed from its
 * header and size; 0 when not even the header is there. */
QUORLE_API size_t quorle_decode_bound(const void* src, size_t size);

/* Decodes the coded data at `src` into `dst`. QUORLE_OK, QUORLE_ERROR (with
 * every byte before the error written), QUORLE_NEED_OUTPUT when `capacity` is
 * too small (having written what fitted), QUORLE_OUT_OF_MEMORY. The bytes of
 * `dst` after those written are scratch: any of them may have been changed,
 * so `dst` must not overlap `src`. */
QUORLE_API quorle_status quorle_decode(void* dst, size_t capacity, const void* src, size_t size,
                                       quorle_result* result);

/* ---- decoders ---------------------------------------------------------- */

typedef struct quorle_decoder quorle_decoder;

/* Null when memory ran out. */
QUORLE_API quorle_decoder* quorle_decoder_create(void);
/* Makes the decoder ready for a new file; it keeps its buffers. */
QUORLE_API void quorle_decoder_reset(quorle_decoder* decoder);
QUORLE_API void quorle_decoder_free(quorle_decoder* decoder);

/* Decoding threads, the calling one included: 1, the default, decodes on the
 * calling thread alone. With more, a large body (some hundreds of KiB or
 * more; for quorle_decoder_run, that much input given in one call) is cut
 * into chunks decoded side by side, by quorle_decoder_decode,
 * quorle_decoder_decode_callbacks, quorle_decoder_decode_to and
 * quorle_decoder_run alike; the bytes,
 * the error and the counts are those of one thread. Callbacks are still
 * called on the calling thread only, and the read function is then asked
 * for up to 6 MiB ahead (the next windows of 2 MiB are read while the
 * threads decode the last). The decoder starts its threads when a call
 * first needs them and keeps them, idle between calls, until
 * quorle_decoder_free; threads that cannot be started leave fewer, never an
 * error.
 * Counts above 64 are taken as 64. Returns 0, or -1 for a null decoder or 0
 * threads. */
QUORLE_API int quorle_decoder_set_threads(quorle_decoder* decoder, unsigned threads);

/* quorle_decode with a reused decoder, which keeps its tables and buffers
 * between calls: the cheap way to decode many small files. */
QUORLE_API quorle_status quorle_decoder_decode(quorle_decoder* decoder, void* dst, size_t capacity,
                                               const void* src, size_t size, quorle_result* result);

/* Decodes from `read` to `write` until the end-of-data code, an error of the
 * data, or a failed callback. A failed write stops decoding at once
 * (QUORLE_WRITE_ERROR); after an error of the data every byte before it is
 * written first (and a write failing then gives QUORLE_WRITE_ERROR with
 * `error` still set). `consumed` counts the bytes taken from `read`. */
QUORLE_API quorle_status quorle_decoder_decode_callbacks(quorle_decoder* decoder,
                                                         quorle_read_fn read, void* read_context,
                                                         quorle_write_fn write, void* write_context,
                                                         quorle_result* result);

/* Decodes the coded data at `src`, the whole input in memory (a mapped file,
 * say), to `write`, as quorle_decoder_decode_callbacks would read it: the
 * same statuses, bytes and counts, but no read copies the input and, on
 * threads, its chunks are cut from the whole of it. */
QUORLE_API quorle_status quorle_decoder_decode_to(quorle_decoder* decoder, const void* src,
                                                  size_t size, quorle_write_fn write,
                                                  void* write_context, quorle_result* result);

/* During quorle_decoder_decode_to, from its write function: how many bytes at
 * the start of `src` the call is done with. It reads none of them again, so
 * their memory may be let go of (madvise(MADV_DONTNEED) on a mapped file). */
QUORLE_API size_t quorle_decoder_input_done(const quorle_decoder* decoder);

typedef struct {
    const void* src;
    size_t size;
    size_t pos; /* advanced past the bytes taken */
} quorle_in_buffer;

typedef struct {
    void* dst;
    size_t size;
    size_t pos; /* advanced past the bytes written; those after it are scratch */
} quorle_out_buffer;

/* Streaming, push style: takes input from `in` and writes output to `out`,
 * both from their `pos` on, and advances them. Resumable after any amount of
 * input and any output room, down to one byte. `last_input` non-zero says the
 * input ends with what `in` holds: only then can the data's end be an error
 * (0). Returns QUORLE_OK once the end-of-data code is decoded and every byte
 * delivered (input after it is left in `in`), QUORLE_NEED_INPUT,
 * QUORLE_NEED_OUTPUT, QUORLE_ERROR after every byte before the error has been
 * delivered, or QUORLE_OUT_OF_MEMORY. After QUORLE_OK or QUORLE_ERROR the
 * decoder keeps returning the same until reset. */
QUORLE_API quorle_status quorle_decoder_run(quorle_decoder* decoder, quorle_out_buffer* out,
                                            quorle_in_buffer* in, int last_input);

/* The error the decoder met: QUORLE_ERROR_NONE, 0 or 100. */
QUORLE_API int quorle_decoder_error(const quorle_decoder* decoder);

/* ---- headers and codes ------------------------------------------------- */

typedef struct {
    unsigned flags;        /* the flag byte, upper bits included */
    int trailing_byte;     /* 0 to 255, or -1 when there is none */
    uint32_t symbol_count; /* N, the symbol entries */
    int32_t end_index;     /* the end-of-data leaf's place among the leaves */
    uint32_t end_length;   /* its code length */
    uint32_t leaf_count;   /* leaves of the tree rebuilt from the header */
    uint32_t deepest_code; /* the longest code's length */
    int end_in_tree;       /* whether the end-of-data leaf is one of them */
    uint64_t header_bits;  /* the body starts at this bit */
} quorle_header;

/* Reads and checks the header (the tree is rebuilt). QUORLE_OK, or
 * QUORLE_ERROR with `*error` 0 or 100, or QUORLE_OUT_OF_MEMORY. `error` may
 * be null. */
QUORLE_API quorle_status quorle_read_header(const void* src, size_t size, quorle_header* header,
                                            int* error);

/* Called once per leaf, left to right: its index, its symbol (or
 * QUORLE_END_SYMBOL) and its code, `length` characters '0' and '1' (not
 * terminated). Returns 0 to go on, anything else to stop the listing. */
typedef int (*quorle_code_fn)(void* context, int32_t index, int32_t symbol, const char* code,
                              size_t length);

/* Lists every leaf's code. Memory stays bounded for any tree: the deepest
 * legal tree has about 2 GB of codes, handed out a slice at a time. Returns
 * QUORLE_OK (also when `code` stopped the listing), QUORLE_ERROR,
 * QUORLE_OUT_OF_MEMORY. `header` (may be null) is filled before the first
 * call of `code`. */
QUORLE_API quorle_status quorle_list_codes(const void* src, size_t size, quorle_header* header,
                                           quorle_code_fn code, void* context, int* error);

/* The same, reading the file through `read`: only as far as the header goes
 * (a read may take a block past it). QUORLE_READ_ERROR when `read` fails. */
QUORLE_API quorle_status quorle_list_codes_callbacks(quorle_read_fn read, void* read_context,
                                                     quorle_header* header, quorle_code_fn code,
                                                     void* context, int* error);

/* ---- encoding ---------------------------------------------------------- */

/* The most bytes coding `size` bytes can give. */
QUORLE_API size_t quorle_encode_bound(size_t size, int wide);

/* Codes `src` into `dst`: with `wide`, as 16-bit symbols (pairs of bytes, low
 * byte first; an odd last byte becomes the trailing byte). An empty input
 * gives no bytes. QUORLE_OK with `*written` set, QUORLE_NEED_OUTPUT when
 * `capacity` is too small (nothing usable is written then),
 * QUORLE_OUT_OF_MEMORY. */
QUORLE_API quorle_status quorle_encode(void* dst, size_t capacity, const void* src, size_t size,
                                       int wide, size_t* written);

/* Starts the input again from its first byte; 0, or -1 when it cannot. */
typedef int (*quorle_rewind_fn)(void* context);

/* Codes an input read twice through `read` (counting, then coding; `rewind`
 * between the passes) into `write`. QUORLE_OK, QUORLE_READ_ERROR (also a
 * failed rewind), QUORLE_WRITE_ERROR, QUORLE_INPUT_CHANGED (the second pass
 * read another number of bytes, or bytes whose checksum differs from the
 * first pass's), QUORLE_OUT_OF_MEMORY. `*input_bytes` and `*output_bytes` (either may be
 * null) give the counts. */
QUORLE_API quorle_status quorle_encode_callbacks(quorle_read_fn read, quorle_rewind_fn rewind,
                                                 void* read_context, int wide,
                                                 quorle_write_fn write, void* write_context,
                                                 uint64_t* input_bytes, uint64_t* output_bytes);

/* ---- encoders ---------------------------------------------------------- */

typedef struct quorle_encoder quorle_encoder;

/* Null when memory ran out. */
QUORLE_API quorle_encoder* quorle_encoder_create(void);
QUORLE_API void quorle_encoder_free(quorle_encoder* encoder);

/* Encoding threads, the calling one included: 1, the default, codes on the
 * calling thread alone, as quorle_encode and quorle_encode_callbacks do.
 * With more, both passes cut the input into chunks of 1 MiB, counted and
 * then coded side by side, and a thread of the encoder's own writes the
 * coded chunks in order while the next ones are coded: the bytes, the
 * statuses and the counts are those of one thread. The read and rewind
 * functions are called on the calling thread only, which reads ahead while
 * the chunks are coded; the write function is called one call at a time, in
 * order, on the writer thread (and for the first and last bytes on the
 * calling thread). At most 16 chunks are held at once, under 48 MiB, however
 * large the input and however many the threads. An input that changed
 * between the passes never has its last bytes written. Threads are started
 * per call and ended before it returns; threads that cannot be started leave
 * fewer, never an error. Counts above 64 are taken as 64. Returns 0, or -1
 * for a null encoder or 0 threads. */
QUORLE_API int quorle_encoder_set_threads(quorle_encoder* encoder, unsigned threads);

/* quorle_encode and quorle_encode_callbacks on the encoder's threads; a null
 * encoder gives QUORLE_INVALID_ARGUMENT. */
QUORLE_API quorle_status quorle_encoder_encode(quorle_encoder* encoder, void* dst, size_t capacity,
                                               const void* src, size_t size, int wide,
                                               size_t* written);
QUORLE_API quorle_status quorle_encoder_encode_callbacks(
    quorle_encoder* encoder, quorle_read_fn read, quorle_rewind_fn rewind, void* read_context,
    int wide, quorle_write_fn write, void* write_context, uint64_t* input_bytes,
    uint64_t* output_bytes);

/* Reads up to `capacity` bytes from byte `offset` of the input into `buffer`:
 * how many, 0 at the end of the input, or -1 when reading failed. Called
 * from several threads at once, for different parts of the input (a regular
 * file read with pread(2)). */
typedef ptrdiff_t (*quorle_read_at_fn)(void* context, void* buffer, size_t capacity,
                                       uint64_t offset);

/* quorle_encoder_encode_callbacks for an input of `size` bytes that can be
 * read at any place: on more than one thread each chunk is read by the
 * thread that codes it, so that the reads go side by side instead of one
 * after the other on the calling thread. On more than one thread, an input
 * found shorter or longer than `size` gives QUORLE_INPUT_CHANGED; on one
 * thread it is read to its end. */
QUORLE_API quorle_status quorle_encoder_encode_positional(
    quorle_encoder* encoder, quorle_read_at_fn read_at, void* read_context, uint64_t size, int wide,
    quorle_write_fn write, void* write_context, uint64_t* input_bytes, uint64_t* output_bytes);

#ifdef __cplusplus
}
#endif

#endif /* QUORLE_H */
