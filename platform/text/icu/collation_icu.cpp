#include "collation.h"

#include "collation_locale.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>
#include <unicode/uvernum.h>

#include <dlfcn.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <string_view>
#include <thread>

namespace {

// ICU's names carry its version ("ucol_open_72"): the name a function's
// macro gives is the one to look up.
#define KINOTELL_ICU_TEXT(name) #name
#define KINOTELL_ICU_NAME(name) KINOTELL_ICU_TEXT(name)

// ICU's functions, from its libraries loaded when the first two texts are
// compared: a run on one file never sorts, and loading and binding ICU
// before main cost it a third of its time.
struct Icu {
    decltype(&ucol_open) open = nullptr;
    decltype(&ucol_setAttribute) setAttribute = nullptr;
    decltype(&ucol_clone) clone = nullptr;
    decltype(&ucol_close) close = nullptr;
    decltype(&ucol_getSortKey) getSortKey = nullptr;
    decltype(&ucol_strcoll) strcoll = nullptr;
    decltype(&u_strFromUTF8WithSub) fromUtf8 = nullptr;
};

template <typename Function>
bool Bind(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// Nothing when ICU cannot be loaded: texts then compare by their bytes
// alone, as without collation data.
std::optional<Icu> LoadIcu()
{
    // The i18n library brings the common one it needs with it.
    void* library = dlopen("libicui18n.so." U_ICU_VERSION_SHORT, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return std::nullopt;
    Icu icu;
    if (Bind(library, KINOTELL_ICU_NAME(ucol_open), icu.open)
        && Bind(library, KINOTELL_ICU_NAME(ucol_setAttribute), icu.setAttribute)
        && Bind(library, KINOTELL_ICU_NAME(ucol_clone), icu.clone)
        && Bind(library, KINOTELL_ICU_NAME(ucol_close), icu.close)
        && Bind(library, KINOTELL_ICU_NAME(ucol_getSortKey), icu.getSortKey)
        && Bind(library, KINOTELL_ICU_NAME(ucol_strcoll), icu.strcoll)
        && Bind(library, KINOTELL_ICU_NAME(u_strFromUTF8WithSub), icu.fromUtf8))
        return icu;
    return std::nullopt; // kept loaded: unloading ICU is never safe once loaded
}

// Loaded once, and kept for the life of the process.
const Icu* IcuFunctions()
{
    static const std::optional<Icu> icu = LoadIcu();
    return icu ? &*icu : nullptr;
}

// The collator of the user's locale as the toolkit sets one up for a
// case-sensitive comparison: canonical equivalents equal (normalisation on),
// the locale's own strength, digits one by one, punctuation not ignored.
UCollator* OpenCollator()
{
    const Icu* icu = IcuFunctions();
    if (!icu)
        return nullptr;
    const std::string locale = CollationLocaleName([](const char* name) -> const char* { return std::getenv(name); });
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = icu->open(locale.c_str(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator = icu->open("", &status); // the root collation
    }
    if (U_FAILURE(status))
        return nullptr; // no collation data: texts compare by their bytes alone
    icu->setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    icu->setAttribute(collator, UCOL_STRENGTH, UCOL_DEFAULT_STRENGTH, &status);
    icu->setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    icu->setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    return collator;
}

// Opened once, and kept for the life of the process.
const UCollator* Collator()
{
    static UCollator* const instance = OpenCollator();
    return instance;
}

struct CollatorCloser {
    void operator()(UCollator* collator) const { IcuFunctions()->close(collator); }
};

// A UTF-8 text as the collator reads it: UTF-16 in units, every byte that
// is not part of valid UTF-8 read as U+FFFD. Returns the length.
int32_t ToUtf16(std::string_view text, std::u16string& units)
{
    // A UTF-8 text never has more UTF-16 units than bytes.
    if (units.size() < text.size() + 1)
        units.resize(text.size() + 1);
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    IcuFunctions()->fromUtf8(units.data(), static_cast<int32_t>(units.size()), &length, text.data(),
                             static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    return U_FAILURE(status) ? 0 : length;
}

class Utf16Text {
public:
    explicit Utf16Text(std::string_view text) : length_(ToUtf16(text, units_)) {}
    const UChar* data() const { return units_.data(); }
    int32_t size() const { return length_; }

private:
    std::u16string units_;
    int32_t length_ = 0;
};

// Texts in the order they were added, and the sort key of each, written
// one after another into keys, each ending at its entry of ends.
struct KeyBatch {
    std::vector<std::string> texts;
    std::string keys;
    std::vector<std::size_t> ends;

    std::string_view Key(std::size_t i) const
    {
        const std::size_t start = i == 0 ? 0 : ends[i - 1];
        return std::string_view(keys.data() + start, ends[i] - start);
    }
};

void WriteSortKeys(const UCollator* collator, KeyBatch& batch)
{
    std::u16string units;
    batch.ends.resize(batch.texts.size());
    for (std::size_t i = 0; i < batch.texts.size(); ++i) {
        const int32_t units16 = ToUtf16(batch.texts[i], units);
        std::string& keys = batch.keys;
        const std::size_t start = keys.size();
        keys.resize(start + 256);
        auto length = static_cast<std::size_t>(
            IcuFunctions()->getSortKey(collator, units.data(), units16, reinterpret_cast<std::uint8_t*>(&keys[start]), 256));
        if (length > 256) { // a long text: asked again with room enough
            keys.resize(start + length);
            IcuFunctions()->getSortKey(collator, units.data(), units16, reinterpret_cast<std::uint8_t*>(&keys[start]),
                                       static_cast<int32_t>(length));
        }
        keys.resize(start + length);
        batch.ends[i] = keys.size();
    }
}

// The eight bytes of key from offset on, as a number that compares as they
// do; bytes past its end count as 0.
std::uint64_t EightBytesFrom(std::string_view key, std::size_t offset)
{
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const std::size_t at = offset + i;
        bytes = bytes << 8 | (at < key.size() ? static_cast<unsigned char>(key[at]) : 0u);
    }
    return bytes;
}

// Texts weighed at a time: a batch is handed to the sorter's thread as a
// walk lists some tens of thousands of paths a second.
constexpr std::size_t batchSize = 1024;

} // namespace

int lstrcmpA(const char* a, const char* b)
{
    a = a ? a : "";
    b = b ? b : "";
    if (const UCollator* collator = Collator()) {
        const Utf16Text left(a);
        const Utf16Text right(b);
        if (const int order = IcuFunctions()->strcoll(collator, left.data(), left.size(), right.data(), right.size());
            order != UCOL_EQUAL)
            return order;
    }
    // The collation finds different texts equal: the bytes of names that are
    // not UTF-8 (read as U+FFFD), control characters it ignores, the
    // composed and decomposed forms of one letter. The bytes decide, so that
    // each path has one place in the order whatever order it was added in.
    return std::strcmp(a, b);
}

std::string CollationKey(std::string_view text)
{
    // The empty text's key is empty, as is a key not made yet: the empty
    // text sorts first either way, and texts the collation ignores whole
    // follow it, as their bytes put them after it.
    const UCollator* collator = Collator();
    if (!collator || text.empty())
        return {};
    KeyBatch batch;
    batch.texts.emplace_back(text);
    WriteSortKeys(collator, batch);
    return std::move(batch.keys);
}

std::vector<std::size_t> CollationOrder(const std::vector<std::string>& texts)
{
    CollationSorter sorter;
    for (const std::string& text : texts)
        sorter.Add(text);
    return sorter.Order();
}

// Each text is weighed once, into its sort key: keys compare byte by byte
// as the texts do under the collation. Batches of texts are weighed on the
// sorter's thread, with a copy of the collator, as they come, and by the
// caller too once it asks for the order.
struct CollationSorter::State {
    std::unique_ptr<KeyBatch> filling = std::make_unique<KeyBatch>();
    std::mutex mutex;
    std::condition_variable work;                 // the thread: a batch to weigh, or the end
    std::condition_variable weighed;              // Order: a batch weighed
    std::vector<std::unique_ptr<KeyBatch>> batches; // full ones, in order; the vector under the mutex
    std::size_t nextToWeigh = 0;
    std::size_t beingWeighed = 0;
    bool closed = false;
    std::thread thread;

    // Weighs batches until none is left; the lock is held between batches.
    void WeighWaiting(std::unique_lock<std::mutex>& lock, const UCollator* collator)
    {
        while (nextToWeigh < batches.size()) {
            KeyBatch& batch = *batches[nextToWeigh++];
            ++beingWeighed;
            lock.unlock();
            WriteSortKeys(collator, batch);
            lock.lock();
            --beingWeighed;
            weighed.notify_all();
        }
    }

    // The thread loads ICU and copies the collator when the first batch
    // comes: a list of one text never needs it.
    void StartThread()
    {
        thread = std::thread([this] {
            std::unique_ptr<UCollator, CollatorCloser> copy;
            std::unique_lock lock(mutex);
            for (;;) {
                work.wait(lock, [&] { return closed || nextToWeigh < batches.size(); });
                if (nextToWeigh == batches.size())
                    return; // closed, and nothing left
                if (!copy) {
                    lock.unlock();
                    UErrorCode status = U_ZERO_ERROR;
                    if (const UCollator* collator = Collator())
                        copy.reset(IcuFunctions()->clone(collator, &status));
                    if (!copy || U_FAILURE(status))
                        return; // the caller weighs every batch, or the bytes alone decide
                    lock.lock();
                }
                WeighWaiting(lock, copy.get());
            }
        });
    }

    void Publish()
    {
        {
            const std::lock_guard lock(mutex);
            batches.push_back(std::move(filling));
        }
        work.notify_one();
        filling = std::make_unique<KeyBatch>();
    }
};

CollationSorter::CollationSorter(bool threadAtOnce) : state_(std::make_unique<State>())
{
    if (threadAtOnce)
        state_->StartThread();
}

CollationSorter::~CollationSorter()
{
    {
        const std::lock_guard lock(state_->mutex);
        state_->closed = true;
        state_->nextToWeigh = state_->batches.size(); // nothing more to weigh
    }
    state_->work.notify_one();
    if (state_->thread.joinable())
        state_->thread.join();
}

void CollationSorter::Add(std::string text)
{
    state_->filling->texts.push_back(std::move(text));
    ++size_;
    if (state_->filling->texts.size() == batchSize) {
        if (!state_->thread.joinable())
            state_->StartThread();
        state_->Publish();
    }
}

const std::string& CollationSorter::Text(std::size_t i) const
{
    if (i / batchSize < state_->batches.size())
        return state_->batches[i / batchSize]->texts[i % batchSize];
    return state_->filling->texts[i % batchSize];
}

std::vector<std::size_t> CollationSorter::Order()
{
    State& state = *state_;
    const std::size_t n = size_;
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (n < 2)
        return order; // nothing to weigh: ICU stays unloaded
    if (!state.filling->texts.empty())
        state.Publish();
    if (!Collator()) {
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return Text(a) < Text(b); });
        return order;
    }
    {
        std::unique_lock lock(state.mutex);
        state.closed = true;
        state.work.notify_one();
        state.WeighWaiting(lock, Collator());
        state.weighed.wait(lock, [&] { return state.beingWeighed == 0; });
    }
    if (state.thread.joinable())
        state.thread.join();

    const auto key = [&](std::size_t i) { return state.batches[i / batchSize]->Key(i % batchSize); };
    // The keys of one folder's paths share their first bytes: each text
    // carries the eight bytes of its key that follow those all keys share,
    // and most comparisons are of two numbers held side by side. A number
    // orders two keys as their bytes do; equal numbers leave it to the keys.
    std::size_t shared = n == 0 ? 0 : key(0).size();
    for (std::size_t i = 1; i < n && shared > 0; ++i) {
        const std::string_view first = key(0).substr(0, shared), other = key(i);
        shared = static_cast<std::size_t>(
            std::mismatch(first.begin(), first.end(), other.begin(), other.end()).first - first.begin());
    }
    struct Ranked {
        std::uint64_t next;
        std::size_t index;
    };
    std::vector<Ranked> ranked(n);
    for (std::size_t i = 0; i < n; ++i)
        ranked[i] = {EightBytesFrom(key(i), shared), i};
    std::stable_sort(ranked.begin(), ranked.end(), [&](const Ranked& a, const Ranked& b) {
        if (a.next != b.next)
            return a.next < b.next;
        if (const int byKey = key(a.index).compare(key(b.index)); byKey != 0)
            return byKey < 0;
        return std::string_view(Text(a.index)) < std::string_view(Text(b.index)); // bytes as unsigned chars, as strcmp
    });
    for (std::size_t i = 0; i < n; ++i)
        order[i] = ranked[i].index;
    return order;
}
