// The decoding half of the C interface: a whole buffer, a read function to a
// write function, and push-style streaming, all through one decoder object
// (BodyDriver) that keeps its buffers from one input to the next. What is
// here only translates: the caller's buffers and functions into the
// driver's input and output, the exceptions into statuses (CallGuard.h), and
// the push protocol's phases.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "capi/CallGuard.h"
#include "capi/DecoderTestHooks.h"
#include "capi/ReadCallbackSource.h"
#include "capi/WriteCallbackSink.h"
#include "decode/BodyDriver.h"
#include "format/DecodeBound.h"
#include "quorle/quorle.h"

using namespace quorle::detail;

namespace {

// The span starts at the buffer's current position. Only quorle_decoder_run copies the moved
// position back to the caller's struct.
InputSpan spanOf(const quorle_in_buffer& in) {
    return {static_cast<const uint8_t*>(in.src), in.size, in.pos};
}
OutputSpan spanOf(const quorle_out_buffer& out) {
    return {static_cast<uint8_t*>(out.dst), out.size, out.pos};
}

}  // namespace

// What lasts from one call to the next. Pushed input takes the phase from HEADER to BODY to DONE,
// or from HEADER straight to DONE when the input is empty. Either working phase can also end in
// FAILED or OUT_OF_MEMORY. Once in one of the three end phases, run() stays there until reset().
struct quorle_decoder {
    enum class Phase { HEADER, BODY, DONE, FAILED, OUT_OF_MEMORY };

    // The calls that decode a whole input start with this, so a decoder left in FAILED can be used
    // again. In the push protocol the caller asks for it through quorle_decoder_reset.
    void reset() {
        phase = Phase::HEADER;
        error = QUORLE_ERROR_NONE;
        driver.restart();
    }

    // `size`: the input's, when known.
    quorle_status decodeAll(std::optional<uint64_t> size, quorle_result* result);
    quorle_status decodeToWriter(quorle_write_fn write, void* context, std::optional<uint64_t> size,
                                 quorle_result* result);
    quorle_status run(OutputSpan& out, InputSpan& in, bool last);
    quorle_status runHeader(InputSpan& in, bool last);
    void runBody(InputSpan& in, bool last);
    void fail(int code) {
        phase = Phase::FAILED;
        error = code;
    }
    // After a guarded step of the push protocol: nothing but DecodeError and
    // std::bad_alloc is thrown there.
    void failOn(quorle_status status, int code) {
        // QUORLE_OK changes nothing, so a phase set inside the guarded step stands.
        if (status == QUORLE_ERROR) {
            fail(code);
        } else if (status != QUORLE_OK) {
            phase = Phase::OUT_OF_MEMORY;
        }
    }

    BodyDriver driver;
    Phase phase = Phase::HEADER;
    int error = QUORLE_ERROR_NONE;
};

// Header, tables and body in one go, with the source and the sink attached.
quorle_status quorle_decoder::decodeAll(std::optional<uint64_t> size, quorle_result* result) {
    // The guard clears error first and sets it only for a DecodeError, so a read failure leaves it
    // at QUORLE_ERROR_NONE.
    quorle_status status = callGuarded(&error, [&] {
        driver.decodeFile(size);
        return QUORLE_OK;
    });
    if (status == QUORLE_ERROR || status == QUORLE_READ_ERROR) {
        // Every byte decoded before the failure is delivered first.
        status = callGuarded(nullptr, [&] {
            // A flush that succeeds hands the earlier status back unchanged. One that throws
            // replaces it: QUORLE_ERROR becomes QUORLE_NEED_OUTPUT if the caller's buffer is full.
            // The guard gets a null error pointer so that the code of the data's error is kept.
            driver.output().flush();
            return status;
        });
    }
    // Tests the status as it stands after the flush above, so a write that failed there counts as
    // well as one during decoding.
    if (status != QUORLE_OK && status != QUORLE_ERROR && status != QUORLE_READ_ERROR) {
        driver.output().discard();  // what the sink could not take
    }
    // Every failure ends in FAILED here, also one of reading, writing or memory; the returned
    // status tells them apart.
    phase = status == QUORLE_OK ? Phase::DONE : Phase::FAILED;
    if (result != nullptr) {
        // Filled in on failure too, so the caller learns how far the input was used.
        result->consumed = static_cast<size_t>(driver.consumed());
        result->error = error;
    }
    return status;
}

// decodeAll() into the caller's write function, the source attached; the
// caller is let go of at the end.
quorle_status quorle_decoder::decodeToWriter(quorle_write_fn write, void* context,
                                             std::optional<uint64_t> size, quorle_result* result) {
    // The driver's sink refers to this local object, so detachCaller() has to come before the
    // return.
    WriteCallbackSink writer(write, context);
    driver.sink().attach(writer);
    const quorle_status status = decodeAll(size, result);
    if (result != nullptr) {
        // Read only after decodeAll(), whose flush can still add to the count.
        result->written = static_cast<size_t>(writer.written);
    }
    driver.detachCaller();
    return status;
}

// One push call: delivers what is pending, then steps through the phases until output space or
// input runs out or an end phase is reached. One call can finish the header and go on into the
// body.
quorle_status quorle_decoder::run(OutputSpan& out, InputSpan& in, bool last) {
    CallerSink& sink = driver.sink();
    sink.attach(&out, false);
    // Bytes that did not fit in an earlier call go out before anything new is decoded, which keeps
    // the output in order.
    sink.drain();
    for (;;) {
        // Tested before the phase: a stream that has ended or failed reports so only when its last
        // decoded bytes have been taken.
        if (sink.hasPending) {
            return QUORLE_NEED_OUTPUT;
        }
        switch (phase) {
            case Phase::DONE:
                return QUORLE_OK;
            case Phase::FAILED:
                return QUORLE_ERROR;
            case Phase::OUT_OF_MEMORY:
                return QUORLE_OUT_OF_MEMORY;
            case Phase::HEADER:
                // QUORLE_OK says only that the phase changed, perhaps to FAILED; the next turn of
                // the loop acts on it.
                if (runHeader(in, last) != QUORLE_OK) {
                    return QUORLE_NEED_INPUT;
                }
                break;
            case Phase::BODY:
                runBody(in, last);
                // Still in BODY with nothing pending, the decoder can only be short of input.
                // Otherwise the loop goes round and reports the full buffer or the end phase.
                if (phase == Phase::BODY && !sink.hasPending) {
                    return QUORLE_NEED_INPUT;
                }
                break;
        }
    }
}

// Stages the header's bytes; once they are all there, reads it and builds the
// tables. QUORLE_OK when the phase has moved on.
quorle_status quorle_decoder::runHeader(InputSpan& in, bool last) {
    bool whole = false;
    int code = QUORLE_ERROR_NONE;
    const quorle_status status = callGuarded(&code, [&] {
        whole = driver.stageHeader(in);
        if (whole) {
            // The phase moves on only after this returns. If it throws, failOn() below picks the
            // end phase instead.
            driver.startPushedBody();
            phase = Phase::BODY;
        }
        return QUORLE_OK;
    });
    // Also taken on success, where failOn() does nothing.
    if (status != QUORLE_OK || whole) {
        failOn(status, code);
        return QUORLE_OK;
    }
    if (!last) {
        return QUORLE_NEED_INPUT;
    }
    // The input is over and the header is not whole: with no byte staged the input was empty,
    // otherwise it broke off inside the header.
    if (driver.nothingStaged()) {
        phase = Phase::DONE;  // an empty input decodes to nothing
    } else {
        fail(INPUT_EXHAUSTED);
    }
    return QUORLE_OK;
}

// Decodes the body from `in` as far as it goes.
void quorle_decoder::runBody(InputSpan& in, bool last) {
    int code = QUORLE_ERROR_NONE;
    const quorle_status status = callGuarded(&code, [&] {
        // Any other stop leaves the phase at BODY, and run() finds the reason from the sink's
        // pending bytes.
        if (driver.decodePushed(in, last) == PushedStop::ENDED) {
            phase = Phase::DONE;
        }
        return QUORLE_OK;
    });
    failOn(status, code);
}

#ifdef QUORLE_TEST_HOOKS
// A null layout removes the fixed one set before.
void quorle::detail::setTestChunkLayout(quorle_decoder* decoder, const ChunkLayout* layout) {
    if (decoder == nullptr) {
        return;
    }
    decoder->driver.fixedLayout =
        layout != nullptr ? std::optional(*layout) : std::optional<ChunkLayout>();
}

void quorle::detail::waitForTestWorkers(quorle_decoder* decoder) {
    if (decoder != nullptr) {
        decoder->driver.waitForWorkers();
    }
}
#endif

// ---- the C functions --------------------------------------------------------

namespace {

// A position beyond the size is refused, since the bytes left, size - pos, would wrap round. A
// null pointer is accepted only with size 0.
bool validIn(const quorle_in_buffer* in) {
    return in != nullptr && in->pos <= in->size && (in->src != nullptr || in->size == 0);
}
bool validOut(const quorle_out_buffer* out) {
    return out != nullptr && out->pos <= out->size && (out->dst != nullptr || out->size == 0);
}

// Clears the result so that the caller does not read figures left from an earlier call.
quorle_status invalid(quorle_result* result) {
    if (result != nullptr) {
        *result = {0, 0, QUORLE_ERROR_NONE};
    }
    return QUORLE_INVALID_ARGUMENT;
}

}  // namespace

extern "C" {

size_t quorle_decode_bound(const void* src, size_t size) {
    if (src == nullptr || size == 0) {
        return 0;
    }
    return decodeBound(static_cast<const uint8_t*>(src), size);
}

// If the allocation throws, the pointer is still null and that is what the caller gets, so the
// guard's status is not needed.
quorle_decoder* quorle_decoder_create(void) {
    std::unique_ptr<quorle_decoder> decoder;
    callGuarded(nullptr, [&] {
        decoder = std::make_unique<quorle_decoder>();
        decoder->reset();
        return QUORLE_OK;
    });
    return decoder.release();
}

void quorle_decoder_reset(quorle_decoder* decoder) {
    if (decoder != nullptr) {
        decoder->reset();
    }
}

void quorle_decoder_free(quorle_decoder* decoder) {
    delete decoder;
}

// Both buffers are wrapped with position 0, so the same checks serve here as in the push protocol,
// and the final output position is the number of bytes written.
quorle_status quorle_decoder_decode(quorle_decoder* decoder, void* dst, size_t capacity,
                                    const void* src, size_t size, quorle_result* result) {
    const quorle_in_buffer given{src, size, 0};
    const quorle_out_buffer room{dst, capacity, 0};
    if (decoder == nullptr || !validIn(&given) || !validOut(&room)) {
        return invalid(result);
    }
    InputSpan in = spanOf(given);
    OutputSpan out = spanOf(room);
    // Comes before the attaching, as it restarts the driver.
    decoder->reset();
    // Read and written in place: the caller's buffers outlive the call.
    decoder->driver.source().attachWhole(&in);
    decoder->driver.sink().attach(&out, true);
    decoder->driver.output().followSink();
    const quorle_status status = decoder->decodeAll(size, result);
    if (result != nullptr) {
        result->written = out.pos;
    }
    decoder->driver.detachCaller();
    // Restarts the driver alone: phase and error stay, so quorle_decoder_error still answers for
    // this call.
    decoder->driver.restart();  // nothing kept points into the caller's buffers
    return status;
}

// Makes and frees a decoder for each call; with many inputs, one kept decoder saves building it
// anew.
quorle_status quorle_decode(void* dst, size_t capacity, const void* src, size_t size,
                            quorle_result* result) {
    quorle_decoder* decoder = quorle_decoder_create();
    if (decoder == nullptr) {
        if (result != nullptr) {
            *result = {0, 0, QUORLE_ERROR_NONE};
        }
        return QUORLE_OUT_OF_MEMORY;
    }
    const quorle_status status = quorle_decoder_decode(decoder, dst, capacity, src, size, result);
    quorle_decoder_free(decoder);
    return status;
}

quorle_status quorle_decoder_decode_callbacks(quorle_decoder* decoder, quorle_read_fn read,
                                              void* read_context, quorle_write_fn write,
                                              void* write_context, quorle_result* result) {
    if (decoder == nullptr || read == nullptr || write == nullptr) {
        return invalid(result);
    }
    // Lives until decodeToWriter() has returned, which detaches it from the driver first.
    ReadCallbackSource reader(read, read_context);
    decoder->reset();
    decoder->driver.source().attach(reader);
    return decoder->decodeToWriter(write, write_context, std::nullopt, result);
}

quorle_status quorle_decoder_decode_to(quorle_decoder* decoder, const void* src, size_t size,
                                       quorle_write_fn write, void* write_context,
                                       quorle_result* result) {
    const quorle_in_buffer given{src, size, 0};
    if (decoder == nullptr || !validIn(&given) || write == nullptr) {
        return invalid(result);
    }
    // A local span the driver points to; decodeToWriter() lets go of it before this function ends.
    InputSpan in = spanOf(given);
    decoder->reset();
    decoder->driver.source().attach(&in, true, nullptr);
    return decoder->decodeToWriter(write, write_context, size, result);
}

size_t quorle_decoder_input_done(const quorle_decoder* decoder) {
    return decoder != nullptr ? static_cast<size_t>(decoder->driver.inputDone()) : 0;
}

// Positions move in local spans and are copied back whatever the status. With size 100 and pos 40,
// a call that uses 25 bytes leaves pos at 65. Invalid arguments leave both buffers and the decoder
// untouched.
quorle_status quorle_decoder_run(quorle_decoder* decoder, quorle_out_buffer* out,
                                 quorle_in_buffer* in, int last_input) {
    if (decoder == nullptr || !validIn(in) || !validOut(out)) {
        return QUORLE_INVALID_ARGUMENT;
    }
    InputSpan input = spanOf(*in);
    OutputSpan output = spanOf(*out);
    const quorle_status status = decoder->run(output, input, last_input != 0);
    in->pos = input.pos;
    out->pos = output.pos;
    decoder->driver.detachCaller();
    return status;
}

// Zero threads is refused with -1, while a number above MAX_THREADS is lowered to it and still
// gives 0.
int quorle_decoder_set_threads(quorle_decoder* decoder, unsigned threads) {
    if (decoder == nullptr || threads == 0) {
        return -1;
    }
    decoder->driver.setThreads(std::min(threads, BodyDriver::MAX_THREADS));
    return 0;
}

// Holds a code only for damaged data. Failures of reading, writing or memory leave
// QUORLE_ERROR_NONE, so the status must be checked as well.
int quorle_decoder_error(const quorle_decoder* decoder) {
    return decoder != nullptr ? decoder->error : QUORLE_ERROR_NONE;
}

}  // extern "C"
