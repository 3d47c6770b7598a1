// Split parsing of scene documents: slices of the "entities" array on the
// job pool, the skeleton on the calling thread, joined in element order.

#include "SceneSerializer/SceneParallelParse.h"

#include "SceneSerializer/SceneJsonIO.h"

#include "KestrixScene/SceneSerializer.h"

#include "JobSystem/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <utility>

namespace KE::SceneSplit {

std::vector<size_t> sliceBoundaries(const EntitiesLayout& layout, size_t sliceBytes, size_t workers)
{
    const size_t t = std::max<size_t>(sliceBytes, 1);
    const size_t count = layout.elements.size();
    const size_t body = layout.arrayEnd - layout.arrayBegin;
    const size_t slices = std::min({body / t, 4 * workers + 4, count});
    if (slices <= 1)
        return {0, count};
    const size_t target = body / slices;
    std::vector<size_t> boundaries{0};
    for (size_t i = 1; i < count && boundaries.size() < slices; ++i) {
        if (layout.elements[i].begin - layout.elements[boundaries.back()].begin >= target)
            boundaries.push_back(i);
    }
    boundaries.push_back(count);
    return boundaries;
}

namespace {

using json = nlohmann::json;
// Parses one element's bytes as a document of its own.
using ElementParser = json (*)(const void* input, const Span& span);

json parseTextElement(const void* input, const Span& span)
{
    const char* text = static_cast<const std::string*>(input)->data();
    return parseJsonText(text + span.begin, text + span.end);
}

json parseCborElement(const void* input, const Span& span)
{
    const uint8_t* bytes = static_cast<const std::vector<uint8_t>*>(input)->data();
    return parseCborBytes(bytes + span.begin, bytes + span.end);
}

// The state one split parse shares with its jobs. It lives on the calling
// thread's stack, which every job's end is awaited before leaving.
struct SplitState {
    const void* input = nullptr;
    ElementParser parseElement = nullptr;
    const EntitiesLayout* layout = nullptr;
    std::vector<json> results;
    std::atomic<bool> failed{false};

    void parseSlice(size_t first, size_t last)
    {
        for (size_t i = first; i < last; ++i) {
            if (failed.load(std::memory_order_relaxed))
                return;
            json element = parseElement(input, layout->elements[i]);
            if (!element.is_object()) {
                failed.store(true);
                return;
            }
            results[i] = std::move(element);
        }
    }
};

// Parses the slices and the skeleton and joins them; the discarded value when
// anything did not parse as it should (the caller then parses whole).
json parseSplit(ThreadPool& pool, SplitState& state, const std::vector<size_t>& boundaries,
                const std::function<json()>& parseSkeleton)
{
    const size_t slices = boundaries.size() - 1;
    std::vector<KE::JobHandle> jobs;
    std::exception_ptr held;
    json skeleton;
    try {
        jobs.reserve(slices - 1);
        for (size_t s = 1; s < slices; ++s) {
            KE::JobDesc desc;
            desc.name = "SceneParse";
            desc.priority = KE::JobPriority::High;
            const size_t first = boundaries[s];
            const size_t last = boundaries[s + 1];
            jobs.push_back(
                pool.scheduleFn([&state, first, last] { state.parseSlice(first, last); }, std::move(desc)));
        }
        skeleton = parseSkeleton();
        state.parseSlice(boundaries[0], boundaries[1]);
    } catch (...) {
        held = std::current_exception();
        state.failed.store(true);
    }
    // Every job must end before `state` goes out of scope, whatever happened.
    // Waiting from the last job back lets this thread run the jobs that no
    // worker has started yet (a wait runs its job when it is still queued)
    // instead of sleeping on running ones, which matters on a small pool.
    for (auto job = jobs.rbegin(); job != jobs.rend(); ++job) {
        try {
            job->wait();
        } catch (...) {
            if (!held)
                held = std::current_exception();
            state.failed.store(true);
        }
    }
    if (held)
        std::rethrow_exception(held);
    if (state.failed.load() || !skeleton.is_object())
        return json(json::value_t::discarded);
    const auto entities = skeleton.find("entities");
    if (entities == skeleton.end() || !entities->is_array() || !entities->empty())
        return json(json::value_t::discarded);
    json::array_t& array = entities->get_ref<json::array_t&>();
    array.reserve(state.results.size());
    for (json& element : state.results)
        array.push_back(std::move(element));
    return skeleton;
}

template <typename Input>
json parseInSlices(ThreadPool& pool, const Input& input, const EntitiesLayout& layout,
                   ElementParser parseElement, const std::function<json()>& parseSkeleton,
                   const std::function<json()>& parseWhole, size_t sliceBytes, size_t* sliceCount)
{
    const std::vector<size_t> boundaries = sliceBoundaries(layout, sliceBytes, pool.workerCount());
    if (boundaries.size() < 3)
        return parseWhole();
    SplitState state;
    state.input = &input;
    state.parseElement = parseElement;
    state.layout = &layout;
    state.results.resize(layout.elements.size());
    json result = parseSplit(pool, state, boundaries, parseSkeleton);
    if (result.is_discarded())
        return parseWhole();
    if (sliceCount)
        *sliceCount = boundaries.size() - 1;
    return result;
}

} // namespace

json parseText(ThreadPool& pool, const std::string& text, size_t sliceBytes, size_t* sliceCount)
{
    if (sliceCount)
        *sliceCount = 1;
    const auto parseWhole = [&text] { return parseJsonText(text.data(), text.data() + text.size()); };
    const size_t t = std::max<size_t>(sliceBytes, 1);
    EntitiesLayout layout;
    if (text.size() / 2 < t || !scanTextEntities(text, layout))
        return parseWhole();
    const auto parseSkeleton = [&text, &layout] {
        std::string skeleton;
        skeleton.reserve(text.size() - (layout.arrayEnd - layout.arrayBegin) + 2);
        skeleton.append(text, 0, layout.arrayBegin);
        skeleton += "[]";
        skeleton.append(text, layout.arrayEnd, std::string::npos);
        return parseJsonText(skeleton.data(), skeleton.data() + skeleton.size());
    };
    return parseInSlices(pool, text, layout, parseTextElement, parseSkeleton, parseWhole, sliceBytes,
                         sliceCount);
}

json parseCbor(ThreadPool& pool, const std::vector<uint8_t>& bytes, size_t sliceBytes, size_t* sliceCount)
{
    if (sliceCount)
        *sliceCount = 1;
    const auto parseWhole = [&bytes] { return parseCborBytes(bytes.data(), bytes.data() + bytes.size()); };
    const size_t t = std::max<size_t>(sliceBytes, 1);
    EntitiesLayout layout;
    if (bytes.size() / 2 < t || !scanCborEntities(bytes, layout))
        return parseWhole();
    const auto parseSkeleton = [&bytes, &layout] {
        std::vector<uint8_t> skeleton;
        skeleton.reserve(bytes.size() - (layout.arrayEnd - layout.arrayBegin) + 1);
        skeleton.insert(skeleton.end(), bytes.begin(),
                        bytes.begin() + static_cast<ptrdiff_t>(layout.arrayBegin));
        skeleton.push_back(0x80); // an empty array
        skeleton.insert(skeleton.end(), bytes.begin() + static_cast<ptrdiff_t>(layout.arrayEnd), bytes.end());
        return parseCborBytes(skeleton.data(), skeleton.data() + skeleton.size());
    };
    return parseInSlices(pool, bytes, layout, parseCborElement, parseSkeleton, parseWhole, sliceBytes,
                         sliceCount);
}

} // namespace KE::SceneSplit

nlohmann::json KE::parseSceneText(const std::string& text, size_t sliceBytes, size_t* sliceCount)
{
    return SceneSplit::parseText(globalPool(), text, sliceBytes, sliceCount);
}

nlohmann::json KE::parseSceneCbor(const std::vector<uint8_t>& bytes, size_t sliceBytes, size_t* sliceCount)
{
    return SceneSplit::parseCbor(globalPool(), bytes, sliceBytes, sliceCount);
}
