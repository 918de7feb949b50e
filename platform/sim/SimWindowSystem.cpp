/*
 * Simulates the Win32 window and monitor calls over state a test lays out. Windows live in a map
 * by handle, with a separate vector for top-level order; processes are kept by id, monitors in a
 * deque, and metrics in a map. Queries answer from that state and give 0, empty or false for
 * unknown handles. Move and Show record each request and then update the window. The looked-up
 * functions check their Lookup switch first, so a missing function leaves its outputs cleared.
 * NearestMonitor works out its answer from the rectangles unless nearestOverride is set.
 */
#include "platform/sim/SimWindowSystem.h"

#include <algorithm>

#include "base/Text.h"
#include "platform/sim/SimLog.h"

namespace tolvane::sim {

namespace {

// The GetWindowLong indices that WindowLong answers; any other index reads as 0.
constexpr std::int32_t kGwlStyle = -16;
constexpr std::int32_t kGwlExStyle = -20;
constexpr std::int32_t kGwlId = -12;

// Example: "Notepad" with a buffer of 4 gives "Not".
std::string Fit(const std::string& s, std::size_t bufferSize) {
    // The system writes at most bufferSize - 1 characters and a terminator.
    return bufferSize == 0 ? std::string() : s.substr(0, bufferSize - 1);
}

// Intersection area in 64 bits, 0 for rectangles that touch or are apart. {0,0,10,10} and
// {5,5,20,20} give 5 * 5 = 25.
std::int64_t Overlap(const Rect& a, const Rect& b) {
    std::int64_t w = std::int64_t{std::min(a.right, b.right)} - std::max(a.left, b.left);
    std::int64_t h = std::int64_t{std::min(a.bottom, b.bottom)} - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// Squared gap between the edges, 0 on an axis where the ranges meet. {0,0,10,10} and {13,14,20,20}
// give dx 3 and dy 4, so 25.
std::int64_t Distance(const Rect& a, const Rect& b) {
    std::int64_t dx =
        std::max<std::int64_t>({0, std::int64_t{b.left} - a.right, std::int64_t{a.left} - b.right});
    std::int64_t dy =
        std::max<std::int64_t>({0, std::int64_t{b.top} - a.bottom, std::int64_t{a.top} - b.bottom});
    return dx * dx + dy * dy;
}

}  // namespace

// SystemMetric answers from these values, and SetMetric overwrites them.
SimWindowSystem::SimWindowSystem() {
    // Metrics of a classic desktop; a test sets what it relies on.
    metrics_ = {{4, 23}, {51, 17}, {5, 1}, {6, 1}, {45, 2}, {46, 2}, {32, 4}, {33, 4}};
}

void SimWindowSystem::Note(const std::string& entry) {
    if (log != nullptr) log->Add(entry);
}

// A handle already present keeps its other fields and its place in the order, with handle, rect
// and title overwritten. A new handle goes last in enumeration.
SimWindow& SimWindowSystem::AddWindow(Handle handle, const Rect& rect, const std::string& title) {
    SimWindow& w = windows_[handle];
    w.handle = handle;
    w.rect = rect;
    w.title = title;
    if (std::find(order_.begin(), order_.end(), handle) == order_.end()) order_.push_back(handle);
    return w;
}

// Map nodes do not move on insert, so the pointer stays valid until RemoveWindow erases that
// window.
SimWindow* SimWindowSystem::Find(Handle handle) {
    auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : &it->second;
}

// Erased from both the map and the order, so enumeration stops reporting it.
void SimWindowSystem::RemoveWindow(Handle handle) {
    windows_.erase(handle);
    order_.erase(std::remove(order_.begin(), order_.end(), handle), order_.end());
}

void SimWindowSystem::SetProcess(std::uint32_t processId, const std::string& modulePath,
                                 bool canOpen) {
    processes_[processId] = SimProcess{modulePath, canOpen};
}

// A deque keeps the returned reference valid when later monitors are pushed at the back.
SimMonitor& SimWindowSystem::AddMonitor(Handle handle, const Rect& monitor, const Rect& work,
                                        std::uint32_t flags, const std::string& deviceName) {
    SimMonitor m;
    m.handle = handle;
    m.info.monitor = monitor;
    m.info.work = work;
    m.info.flags = flags;
    m.info.deviceName = deviceName;
    monitors_.push_back(m);
    return monitors_.back();
}

bool SimWindowSystem::WindowRect(Handle window, Rect& rect) {
    SimWindow* w = Find(window);
    if (w == nullptr || !w->rectReadable) return false;
    rect = w->rect;
    return true;
}

// The move is logged and recorded even for an unknown window, which then returns false. Move(h,
// 10, 20, 100, 50) sets rect to {10,20,110,70}.
bool SimWindowSystem::Move(Handle window, std::int32_t x, std::int32_t y, std::int32_t width,
                           std::int32_t height, bool repaint) {
    Note("MoveWindow " + text::Decimal(x) + "," + text::Decimal(y) + "," + text::Decimal(width) +
         "," + text::Decimal(height));
    moves.push_back(SimMove{window, x, y, width, height, repaint});
    SimWindow* w = Find(window);
    if (w == nullptr) return false;
    w->rect = Rect{x, y, x + width, y + height};
    return true;
}

bool SimWindowSystem::IsMaximized(Handle window) {
    SimWindow* w = Find(window);
    return w != nullptr && w->maximized;
}

bool SimWindowSystem::IsMinimized(Handle window) {
    SimWindow* w = Find(window);
    return w != nullptr && w->minimized;
}

// Recorded for any handle, but only the listed commands change state. The minimize commands leave
// maximized set, so a window maximized and then minimized reports both until a restore.
void SimWindowSystem::Show(Handle window, std::int32_t command) {
    Note("ShowWindow " + text::Decimal(command));
    shows.push_back(SimShow{window, command});
    SimWindow* w = Find(window);
    if (w == nullptr) return;
    switch (command) {
        case 3:  // SW_MAXIMIZE
            w->maximized = true;
            w->minimized = false;
            break;
        case 2:  // SW_SHOWMINIMIZED
        case 6:  // SW_MINIMIZE
        case 7:  // SW_SHOWMINNOACTIVE
            w->minimized = true;
            break;
        case 1:  // SW_SHOWNORMAL
        case 9:  // SW_RESTORE
            w->maximized = false;
            w->minimized = false;
            break;
        default:
            break;
    }
}

std::int32_t SimWindowSystem::WindowLong(Handle window, std::int32_t index) {
    SimWindow* w = Find(window);
    if (w == nullptr) return 0;
    switch (index) {
        case kGwlStyle:
            return w->style;
        case kGwlExStyle:
            return w->exStyle;
        case kGwlId:
            return w->id;
        default:
            return 0;
    }
}

// An unknown window or an unreadable title gives an empty string, the same as an empty title.
std::string SimWindowSystem::WindowText(Handle window, std::size_t bufferSize) {
    SimWindow* w = Find(window);
    return w == nullptr || !w->titleReadable ? std::string() : Fit(w->title, bufferSize);
}

std::string SimWindowSystem::ClassName(Handle window, std::size_t bufferSize) {
    SimWindow* w = Find(window);
    return w == nullptr || !w->classReadable ? std::string() : Fit(w->className, bufferSize);
}

std::uint32_t SimWindowSystem::ProcessId(Handle window) {
    SimWindow* w = Find(window);
    return w == nullptr ? 0 : w->processId;
}

Handle SimWindowSystem::Parent(Handle window) {
    SimWindow* w = Find(window);
    return w == nullptr ? 0 : w->parent;
}

// Windows with topLevel false are skipped without a visit, and a visitor's false stops the walk. A
// window removed during the walk is skipped when Find misses it.
void SimWindowSystem::EnumTopWindows(const std::function<bool(Handle)>& visit) {
    // A copy, so that a visitor may add or remove windows.
    std::vector<Handle> order = order_;
    for (Handle h : order) {
        SimWindow* w = Find(h);
        if (w == nullptr || !w->topLevel) continue;
        if (!visit(h)) break;
    }
}

// The process is found by the window's ProcessId, which is 0 for an unknown window. An unknown
// process or a refused open leaves path empty but returns Called, as a found function that
// produced nothing.
Lookup SimWindowSystem::ModuleFileName(Handle window, std::size_t bufferSize, std::string& path) {
    path.clear();
    if (getModuleFileNameEx != Lookup::Called) return getModuleFileNameEx;
    auto it = processes_.find(ProcessId(window));
    if (it == processes_.end() || !it->second.canOpen) return Lookup::Called;
    path = Fit(it->second.modulePath, bufferSize);
    return Lookup::Called;
}

// Indices never set read as 0.
std::int32_t SimWindowSystem::SystemMetric(std::int32_t index) {
    auto it = metrics_.find(index);
    return it == metrics_.end() ? 0 : it->second;
}

bool SimWindowSystem::WorkArea(Rect& rect) {
    if (!workAreaReadable) return false;
    rect = workArea;
    return true;
}

// The counter and log entry follow the switch check, so a missing function leaves no trace.
// Handles are copied first, so a visitor's AddMonitor does not change the walk.
Lookup SimWindowSystem::EnumerateMonitors(const std::function<bool(Handle)>& visit) {
    if (enumDisplayMonitors != Lookup::Called) return enumDisplayMonitors;
    ++monitorsEnumerated;
    Note("EnumDisplayMonitors");
    std::vector<Handle> handles;
    for (const SimMonitor& m : monitors_) handles.push_back(m.handle);
    for (Handle h : handles) {
        if (!visit(h)) break;
    }
    return Lookup::Called;
}

// ok is cleared first, so every early return reports failure. A monitor's own infoLookup returns
// before the call is recorded; an unknown monitor or infoFails is recorded but leaves info
// untouched.
Lookup SimWindowSystem::MonitorInfoOf(Handle monitor, bool& ok, MonitorInfo& info) {
    ok = false;
    if (getMonitorInfo != Lookup::Called) return getMonitorInfo;
    auto it = std::find_if(monitors_.begin(), monitors_.end(),
                           [monitor](const SimMonitor& m) { return m.handle == monitor; });
    if (it != monitors_.end() && it->infoLookup != Lookup::Called) return it->infoLookup;
    monitorInfoAsked.push_back(monitor);
    if (it == monitors_.end() || it->infoFails) return Lookup::Called;
    info = it->info;
    ok = true;
    return Lookup::Called;
}

Lookup SimWindowSystem::NearestMonitor(Handle window, std::uint32_t /*flags*/, Handle& monitor) {
    monitor = 0;
    if (monitorFromWindow != Lookup::Called) return monitorFromWindow;
    if (nearestOverride != 0) {
        monitor = nearestOverride;
        return Lookup::Called;
    }
    // As the system does: the monitor with the largest share of the window,
    // else the closest one.
    Rect r;
    if (SimWindow* w = Find(window)) r = w->rect;
    // Only a strictly larger area replaces the best, so among equal overlaps the monitor added
    // first wins; the distance pass keeps the first of equal distances the same way.
    std::int64_t bestOverlap = 0;
    for (const SimMonitor& m : monitors_) {
        std::int64_t o = Overlap(r, m.info.monitor);
        if (o > bestOverlap) {
            bestOverlap = o;
            monitor = m.handle;
        }
    }
    if (monitor != 0) return Lookup::Called;
    std::int64_t bestDistance = -1;
    // With no monitors at all, monitor stays 0 and Called is still returned.
    for (const SimMonitor& m : monitors_) {
        std::int64_t d = Distance(r, m.info.monitor);
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            monitor = m.handle;
        }
    }
    return Lookup::Called;
}

}  // namespace tolvane::sim
