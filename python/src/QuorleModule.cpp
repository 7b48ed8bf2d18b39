// quorle._quorle: the Python module over the C interface of quorle.h.
//
// Every call that decodes or encodes runs with the GIL released, on buffers
// held through the buffer protocol for the length of the call (which also
// keeps a bytearray from being resized under it). Output goes straight into
// a bytes object sized from the library's bound, so a whole-buffer decode
// costs the C decode and nothing more; a stream's output grows as it needs.
// The listing of codes runs on a thread of its own and hands its codes over
// in batches, so that the iterator holds a few megabytes whatever the tree.
#include <Python.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Arguments.h"
#include "quorle/quorle.h"

namespace py = pybind11;
using quorle_python::InputBytes;
using quorle_python::OutputBytes;

namespace {

// quorle._types.DecodeError and quorle._types.Header, looked up once when the
// module is imported and kept for the life of the interpreter.
PyObject* decodeErrorType = nullptr;
PyObject* headerType = nullptr;

// The message of a DecodeError: the code as the programs print it, and its sentence.
std::string errorMessage(int code) {
    return "error (" + std::to_string(code) + "): " + quorle_error_string(code);
}

[[noreturn]] void raiseDecodeError(int code, py::bytes partial) {
    py::object error =
        py::reinterpret_borrow<py::object>(decodeErrorType)(errorMessage(code), code, partial);
    PyErr_SetObject(decodeErrorType, error.ptr());
    throw py::error_already_set();
}

// Raises the Python exception a status other than the data's error stands for.
[[noreturn]] void raiseStatus(quorle_status status) {
    if (status == QUORLE_OUT_OF_MEMORY) {
        throw std::bad_alloc();  // MemoryError
    }
    throw std::runtime_error("quorle: unexpected status " + std::to_string(status));
}

// A bytes object being filled, cut to what was written when it is handed out.
class GrowingBytes {
  public:
    explicit GrowingBytes(size_t capacity) {
        bytes = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(capacity));
        if (bytes == nullptr) {
            throw py::error_already_set();
        }
    }
    ~GrowingBytes() { Py_XDECREF(bytes); }
    GrowingBytes(const GrowingBytes&) = delete;
    GrowingBytes& operator=(const GrowingBytes&) = delete;

    char* data() { return PyBytes_AS_STRING(bytes); }
    size_t capacity() const { return static_cast<size_t>(PyBytes_GET_SIZE(bytes)); }
    // With the GIL held.
    void resize(size_t size) {
        if (_PyBytes_Resize(&bytes, static_cast<Py_ssize_t>(size)) != 0) {
            throw py::error_already_set();  // bytes is null now
        }
    }
    py::bytes take(size_t written) {
        resize(written);
        return py::reinterpret_steal<py::bytes>(std::exchange(bytes, nullptr));
    }

  private:
    PyObject* bytes = nullptr;
};

struct DecoderDeleter {
    void operator()(quorle_decoder* decoder) const { quorle_decoder_free(decoder); }
};
using DecoderHandle = std::unique_ptr<quorle_decoder, DecoderDeleter>;

DecoderHandle newDecoder() {
    DecoderHandle decoder(quorle_decoder_create());
    if (!decoder) {
        throw std::bad_alloc();
    }
    return decoder;
}

// The output room for `size` more input bytes: as much as the input so far
// decoded to, with an eighth to spare, or before any the most they can give
// (every code is at least one bit, a symbol at most two bytes). A guess that
// falls short is grown.
size_t streamingGuess(size_t size, uint64_t takenSoFar, uint64_t givenSoFar) {
    const size_t most = size * 16 + 4096;
    if (takenSoFar == 0) {
        return most;
    }
    const double expansion = static_cast<double>(givenSoFar) / static_cast<double>(takenSoFar);
    return std::min(most,
                    static_cast<size_t>(static_cast<double>(size) * expansion * 1.125) + 4096);
}

// Runs `decoder` over `in` into a bytes object that grows while the output
// room is what stops it, up to `limit` bytes. Returns the bytes and the
// decoder's status (QUORLE_NEED_OUTPUT when the limit held output back).
std::pair<py::bytes, quorle_status> runIntoBytes(quorle_decoder* decoder, quorle_in_buffer& in,
                                                 bool last, size_t capacity,
                                                 size_t limit = SIZE_MAX) {
    GrowingBytes output(std::min(capacity, limit));
    size_t written = 0;
    quorle_status status;
    for (;;) {
        quorle_out_buffer out{output.data(), output.capacity(), written};
        {
            py::gil_scoped_release unlocked;
            status = quorle_decoder_run(decoder, &out, &in, last ? 1 : 0);
        }
        written = out.pos;
        if (status != QUORLE_NEED_OUTPUT || output.capacity() == limit) {
            break;
        }
        output.resize(std::min(output.capacity() * 2, limit));
    }
    return {output.take(written), status};
}

py::bytes decode(py::object data, py::object threadsArgument) {
    InputBytes input(data, "quorle.decode()");
    const unsigned threads = quorle_python::threadCount(threadsArgument, "quorle.decode()");
    const size_t bound = quorle_decode_bound(input.data(), input.size());
    if (bound > 0) {
        // Memory for the bound is only reserved: pages the output never
        // reaches are never touched, and the cut gives them back.
        std::unique_ptr<GrowingBytes> output;
        try {
            output = std::make_unique<GrowingBytes>(bound);
        } catch (const py::error_already_set& failure) {
            if (!failure.matches(PyExc_MemoryError)) {
                throw;
            }
            // Too large a bound to reserve: decode as a stream below.
        }
        if (output) {
            quorle_result result{};
            quorle_status status;
            DecoderHandle decoder = newDecoder();
            quorle_decoder_set_threads(decoder.get(), threads);
            {
                py::gil_scoped_release unlocked;
                status = quorle_decoder_decode(decoder.get(), output->data(), output->capacity(),
                                               input.data(), input.size(), &result);
            }
            if (status == QUORLE_OK) {
                return output->take(result.written);
            }
            if (status == QUORLE_ERROR) {
                raiseDecodeError(result.error, output->take(result.written));
            }
            if (status != QUORLE_NEED_OUTPUT) {
                raiseStatus(status);
            }
        }
    }
    // No header to size the output from (the data is cut or damaged before
    // its entries end), or a bound that could not be reserved.
    DecoderHandle decoder = newDecoder();
    quorle_in_buffer in{input.data(), input.size(), 0};
    auto [output, status] =
        runIntoBytes(decoder.get(), in, true, bound > 0 ? input.size() * 4 + 4096 : 4096);
    if (status == QUORLE_ERROR) {
        raiseDecodeError(quorle_decoder_error(decoder.get()), output);
    }
    if (status != QUORLE_OK) {
        raiseStatus(status);
    }
    return output;
}

// Streaming decoder, as zlib.decompressobj.
class Decoder {
  public:
    Decoder() : decoder(newDecoder()) {}

    py::bytes decompress(py::object data, py::object maxLength) {
        InputBytes input(data, "Decoder.decompress()");
        return run(input, false,
                   quorle_python::outputLimit(maxLength, "Decoder.decompress()", "max_length"));
    }

    // Decodes what the last decompress() held back, then ends the input.
    py::bytes flush() {
        const py::bytes tail = std::exchange(unconsumed, py::bytes());
        InputBytes input(tail, "Decoder.flush()");
        return run(input, true, SIZE_MAX);
    }

    bool eof() const { return ended; }
    py::bytes unusedData() const { return py::bytes(unused); }
    py::bytes unconsumedTail() const { return unconsumed; }
    bool needsInput() const { return wantsInput; }

    // For quorle.open: decodes data[start:] into `out`, with the input
    // complete when `last`. Gives (position in data after the bytes taken,
    // bytes written, whether the end-of-data code is decoded, the data's
    // error or -1). The file object makes its own sense of the outcome.
    py::tuple decodeInto(py::object out, py::object data, size_t start, bool last) {
        OutputBytes output(out, "readinto()");
        InputBytes input(data, "decode_into");
        if (start > input.size()) {
            throw py::value_error("decode_into: start is past the end of the data");
        }
        Busy busy(*this);
        quorle_in_buffer in{input.data(), input.size(), start};
        quorle_out_buffer outBuffer{output.data(), output.size(), 0};
        quorle_status status;
        {
            py::gil_scoped_release unlocked;
            status = quorle_decoder_run(decoder.get(), &outBuffer, &in, last ? 1 : 0);
        }
        if (status != QUORLE_OK && status != QUORLE_ERROR && status != QUORLE_NEED_INPUT &&
            status != QUORLE_NEED_OUTPUT) {
            raiseStatus(status);
        }
        return py::make_tuple(in.pos, outBuffer.pos, status == QUORLE_OK,
                              quorle_decoder_error(decoder.get()));
    }

  private:
    // Two threads inside one decoder would corrupt it: refused, under the GIL.
    class Busy {
      public:
        explicit Busy(Decoder& owner) : owner(owner) {
            if (owner.busy) {
                throw std::runtime_error("the Decoder is in use by another thread");
            }
            owner.busy = true;
        }
        ~Busy() { owner.busy = false; }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

      private:
        Decoder& owner;
    };

    // Decodes `input` into at most `limit` bytes. Input left over when the
    // limit is reached becomes the unconsumed tail, to be given again.
    py::bytes run(const InputBytes& input, bool last, size_t limit) {
        Busy busy(*this);
        unconsumed = py::bytes();
        if (ended) {
            unused.append(reinterpret_cast<const char*>(input.data()), input.size());
            return py::bytes();
        }
        if (limit == 0) {
            keepTail(input, 0);
            wantsInput = input.size() == 0 && wantsInput;
            return py::bytes();
        }
        quorle_in_buffer in{input.data(), input.size(), 0};
        auto [output, status] = runIntoBytes(decoder.get(), in, last,
                                             streamingGuess(input.size(), taken, given), limit);
        taken += in.pos;
        given += static_cast<size_t>(PyBytes_GET_SIZE(output.ptr()));
        wantsInput = status == QUORLE_NEED_INPUT;
        if (status == QUORLE_ERROR) {
            raiseDecodeError(quorle_decoder_error(decoder.get()), output);
        }
        if (status == QUORLE_OK) {
            ended = true;
            unused.assign(reinterpret_cast<const char*>(input.data()) + in.pos,
                          input.size() - in.pos);
        } else if (status == QUORLE_NEED_OUTPUT) {
            keepTail(input, in.pos);
        } else if (status != QUORLE_NEED_INPUT) {
            raiseStatus(status);
        }
        return output;
    }

    void keepTail(const InputBytes& input, size_t from) {
        unconsumed =
            py::bytes(reinterpret_cast<const char*>(input.data()) + from, input.size() - from);
    }

    DecoderHandle decoder;
    bool ended = false;      // the end-of-data code is decoded
    bool busy = false;       // a call is running, with the GIL released
    bool wantsInput = true;  // the last call decoded all it could of its input
    std::string unused;      // input after the end-of-data code
    py::bytes unconsumed;    // input the last call's max_length left undecoded
    uint64_t taken = 0;      // input bytes decoded so far
    uint64_t given = 0;      // output bytes they gave
};

py::object headerObject(const quorle_header& header) {
    py::object trailing =
        header.trailing_byte < 0 ? py::object(py::none()) : py::int_(header.trailing_byte);
    return py::reinterpret_borrow<py::object>(headerType)(
        header.flags, trailing, header.symbol_count, header.end_index, header.end_length,
        header.leaf_count, header.deepest_code, header.end_in_tree != 0, header.header_bits);
}

py::object readHeader(py::object data) {
    InputBytes input(data, "quorle.read_header()");
    quorle_header header{};
    int error = QUORLE_ERROR_NONE;
    quorle_status status;
    {
        py::gil_scoped_release unlocked;
        status = quorle_read_header(input.data(), input.size(), &header, &error);
    }
    if (status == QUORLE_ERROR) {
        raiseDecodeError(error, py::bytes());
    }
    if (status != QUORLE_OK) {
        raiseStatus(status);
    }
    return headerObject(header);
}

// The codes of a header's leaves, listed by quorle_list_codes on a thread of
// its own. The lister fills a batch and waits while the previous one has not
// been taken; the iterator takes a batch and hands its codes out one by one.
// At most three batches live at once: the lister's, the one waiting and the
// iterator's.
class CodeIterator {
  public:
    explicit CodeIterator(py::object data) : input(data, "quorle.codes()") {
        // The header's errors are raised here, by codes() itself.
        quorle_header header{};
        int error = QUORLE_ERROR_NONE;
        quorle_status status;
        {
            py::gil_scoped_release unlocked;
            status = quorle_read_header(input.data(), input.size(), &header, &error);
        }
        if (status == QUORLE_ERROR) {
            raiseDecodeError(error, py::bytes());
        }
        if (status != QUORLE_OK) {
            raiseStatus(status);
        }
        lister = std::thread([this] { list(); });
    }

    ~CodeIterator() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        py::gil_scoped_release unlocked;
        lister.join();
    }
    CodeIterator(const CodeIterator&) = delete;
    CodeIterator& operator=(const CodeIterator&) = delete;

    py::tuple next() {
        if (taken == current.size()) {
            bool done;
            {
                py::gil_scoped_release unlocked;
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return waiting || finished; });
                done = !waiting;
                if (waiting) {
                    current.swap(ready);
                    ready.clear();
                    waiting = false;
                    taken = 0;
                }
            }
            changed.notify_all();
            if (done) {
                if (status == QUORLE_ERROR) {
                    raiseDecodeError(error, py::bytes());
                }
                if (status != QUORLE_OK) {
                    raiseStatus(status);
                }
                throw py::stop_iteration();
            }
        }
        const Code& code = current[taken++];
        py::object symbol =
            code.symbol == QUORLE_END_SYMBOL ? py::object(py::none()) : py::int_(code.symbol);
        return py::make_tuple(code.index, symbol, py::str(code.bits));
    }

  private:
    struct Code {
        int32_t index;
        int32_t symbol;
        std::string bits;
    };
    // Code characters a batch holds; a code of 65535 characters closes one at once.
    static constexpr size_t BATCH_CHARACTERS = 1 << 20;

    static int take(void* context, int32_t index, int32_t symbol, const char* code, size_t length) {
        return static_cast<CodeIterator*>(context)->add(index, symbol, code, length);
    }

    // On the lister's thread. Returns non-zero to stop the listing.
    int add(int32_t index, int32_t symbol, const char* code, size_t length) {
        try {
            filling.push_back({index, symbol, std::string(code, length)});
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
            return 1;
        }
        fillingCharacters += length + 1;
        if (fillingCharacters < BATCH_CHARACTERS) {
            return 0;
        }
        fillingCharacters = 0;
        return handOver() ? 0 : 1;
    }

    // Waits until the batch before has been taken; false when the iterator is going.
    bool handOver() {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return !waiting || stopping; });
            if (stopping) {
                return false;
            }
            ready.swap(filling);
            waiting = true;
        }
        changed.notify_all();
        filling.clear();
        return true;
    }

    void list() {
        int listError = QUORLE_ERROR_NONE;
        quorle_status listed =
            quorle_list_codes(input.data(), input.size(), nullptr, &take, this, &listError);
        if (outOfMemory) {
            listed = QUORLE_OUT_OF_MEMORY;
        } else if (listed == QUORLE_OK && !filling.empty()) {
            handOver();
        }
        {
            // The iterator takes a batch still waiting before it sees the end.
            std::lock_guard lock(mutex);
            status = listed;
            error = listError;
            finished = true;
        }
        changed.notify_all();
    }

    InputBytes input;
    std::thread lister;

    std::vector<Code> filling;  // the lister's batch
    size_t fillingCharacters = 0;
    bool outOfMemory = false;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Code> ready;  // a batch handed over, not taken yet
    bool waiting = false;     // `ready` holds it
    bool finished = false;    // the listing is over, with `status` and `error`
    bool stopping = false;    // the iterator is being destroyed
    quorle_status status = QUORLE_OK;
    int error = QUORLE_ERROR_NONE;

    std::vector<Code> current;  // the iterator's batch
    size_t taken = 0;
};

py::bytes encode(py::object data, bool wide, py::object threadsArgument) {
    const unsigned threads = quorle_python::threadCount(threadsArgument, "quorle.encode()");
    InputBytes input(data, "quorle.encode()");
    GrowingBytes output(quorle_encode_bound(input.size(), wide ? 1 : 0));
    const std::unique_ptr<quorle_encoder, void (*)(quorle_encoder*)> encoder(
        quorle_encoder_create(), quorle_encoder_free);
    if (encoder == nullptr) {
        throw std::bad_alloc();
    }
    quorle_encoder_set_threads(encoder.get(), threads);
    size_t written = 0;
    quorle_status status;
    {
        py::gil_scoped_release unlocked;
        status = quorle_encoder_encode(encoder.get(), output.data(), output.capacity(),
                                       input.data(), input.size(), wide ? 1 : 0, &written);
    }
    if (status != QUORLE_OK) {
        raiseStatus(status);
    }
    return output.take(written);
}

}  // namespace

PYBIND11_MODULE(_quorle, module) {
    module.doc() = "The extension module of quorle: see the quorle package.";
    py::module_ types = py::module_::import("quorle._types");
    decodeErrorType = py::object(types.attr("DecodeError")).release().ptr();
    headerType = py::object(types.attr("Header")).release().ptr();
    module.attr("__version__") = QUORLE_PYTHON_VERSION;
    module.attr("library_version") = quorle_version_string();
    // The docstrings give the signatures; pybind11's would name py::object.
    py::options options;
    options.disable_function_signatures();
    using quorle_python::refuseOtherArguments;

    module.def("error_message", &errorMessage, py::arg("code"),
               "error_message(code) -> str\n\nThe message of a DecodeError of code 0 or 100.");

    module.def("decode", &decode, py::arg("data"), py::kw_only(), py::arg("threads") = py::int_(1),
               R"(decode(data, *, threads=1) -> bytes

Decodes a whole coded file held in a bytes-like object. On damaged or cut
data raises DecodeError, whose ``code`` is 0 (the data ended before the
end-of-data code) or 100 (the header or a code names no leaf) and whose
``partial`` holds every byte decoded before the error. With ``threads``
above 1 a large body is decoded on that many threads, the caller's included;
the bytes and errors are the same. The GIL is released while decoding.)");
    refuseOtherArguments(module, "decode", "quorle.decode(data, *, threads=1)");

    py::class_<Decoder> decoderClass(module, "Decoder", R"(Decoder()

Decodes a coded file fed in pieces of any size, as zlib.decompressobj does.
Call ``decompress(chunk)`` for each piece and ``flush()`` once the input is
complete: only then can a file that ends before its end-of-data code raise
DecodeError 0. Memory stays bounded whatever the pieces.)");
    decoderClass.def(py::init<>())
        .def("decompress", &Decoder::decompress, py::arg("data"),
             py::arg("max_length") = py::int_(-1),
             R"(decompress(data, max_length=-1) -> bytes

Takes the next piece of the coded file and returns the bytes decoded so far
that were not returned before, at most ``max_length`` of them when it is not
negative. Input that limit left undecoded is in ``unconsumed_tail``, and
``needs_input`` is False: as with zlib's decompressobj, give the tail again
(with any input after it) to the next call, or call ``flush()``, which
decodes it. Input after the end-of-data code is kept in ``unused_data``, and
so is every piece given once ``eof`` is true. On damaged data raises
DecodeError, whose ``partial`` holds the bytes this call decoded before the
error; the decoder is then spent and every later call raises it again. The
GIL is released while decoding.)")
        .def("flush", &Decoder::flush,
             R"(flush() -> bytes

Says that the input is complete and returns the last bytes decoded, those
of ``unconsumed_tail`` included. Raises
DecodeError 0 when the data ended before its end-of-data code, with the bytes
decoded before it in ``partial``.)")
        .def_property_readonly("eof", &Decoder::eof,
                               "True once the end-of-data code has been decoded.")
        .def_property_readonly("unused_data", &Decoder::unusedData,
                               "The input given after the end-of-data code (bytes).")
        .def_property_readonly("unconsumed_tail", &Decoder::unconsumedTail,
                               "The input the last decompress() call's max_length left "
                               "undecoded (bytes), to be given again.")
        .def_property_readonly("needs_input", &Decoder::needsInput,
                               "False when max_length held output back: the next call can "
                               "give more before any new input.")
        .def("_decode_into", &Decoder::decodeInto, py::arg("out"), py::arg("data"),
             py::arg("start"), py::arg("last"),
             "For quorle.open: decodes data[start:] into out; gives (input position, bytes "
             "written, end reached, error or -1).");
    decoderClass.def(py::init([](const py::args& args, const py::kwargs& kwargs) {
        quorle_python::raiseWrongArguments("quorle.Decoder()", args, kwargs);
        return std::unique_ptr<Decoder>();
    }));
    refuseOtherArguments(decoderClass, "decompress", "Decoder.decompress(data, max_length=-1)");
    refuseOtherArguments(decoderClass, "flush", "Decoder.flush()");

    module.def("read_header", &readHeader, py::arg("data"),
               R"(read_header(data) -> Header

Reads and checks the header at the start of a coded file (the code tree is
rebuilt from it, the body is not read) and returns what quorle-list prints
of it. Raises DecodeError (with ``partial`` empty) when the header is cut
short (0) or describes no code tree (100).)");
    refuseOtherArguments(module, "read_header", "quorle.read_header(data)");

    py::class_<CodeIterator>(module, "CodeIterator",
                             "The iterator quorle.codes() returns: (index, symbol, code) per leaf.")
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__", &CodeIterator::next, "The next leaf: (index, symbol or None, code).");

    module.def(
        "codes", [](py::object data) { return std::make_unique<CodeIterator>(data); },
        py::arg("data"),
        R"(codes(data) -> iterator of (int, int | None, str)

Lists the leaves of the code tree a coded file's header describes, left to
right: each leaf's index, its symbol (None for the end-of-data leaf) and its
code as a string of '0' and '1' from the root down. The codes are listed on
a thread of their own and handed over in batches, so that memory stays
bounded even for the deepest tree a header allows (about 2 GB of codes).
Raises DecodeError at once when the header cannot be read.)");
    refuseOtherArguments(module, "codes", "quorle.codes(data)");

    module.def("encode", &encode, py::arg("data"), py::arg("wide") = false,
               py::arg("threads") = py::int_(1),
               R"(encode(data, wide=False, threads=1) -> bytes

Codes a bytes-like object with a static Huffman code made for it, as
quorle-encode does. With ``wide``, as 16-bit symbols (pairs of bytes, low byte
first; an odd last byte becomes the trailing byte). Empty data gives empty
bytes. With ``threads`` above 1, data past 1 MiB is counted and coded in
chunks on that many threads; the bytes are the same. The GIL is released
while encoding.)");
    refuseOtherArguments(module, "encode", "quorle.encode(data, wide=False, threads=1)");
}
