#pragma once

// What a Windows process holds, for the editor host's open/close cycles. Wine
// answers 0 to GetProcessHandleCount, to GetGuiResources and for the private
// bytes: there each is read another way.

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ProcessUsage
{
/** Kernel handles: GetProcessHandleCount, else this process's entries in the
    system's handle list. */
inline DWORD handleCount()
{
    DWORD count = 0;
    if (GetProcessHandleCount (GetCurrentProcess(), &count) && count > 0)
        return count;

    struct Entry // SYSTEM_HANDLE_TABLE_ENTRY_INFO
    {
        USHORT processId, creatorBackTraceIndex;
        UCHAR objectType, attributes;
        USHORT handle;
        void* object;
        ULONG access;
    };
    using Query = LONG (WINAPI*) (int, void*, ULONG, ULONG*);
    const auto query = (Query) (void*) GetProcAddress (GetModuleHandleA ("ntdll.dll"), "NtQuerySystemInformation");
    std::vector<char> buffer (1 << 18);
    for (;;)
    {
        ULONG needed = 0;
        const auto status = query != nullptr ? query (16 /* SystemHandleInformation */, buffer.data(), (ULONG) buffer.size(), &needed) : -1;
        if (status == (LONG) 0xC0000004) // the buffer is too small
        {
            buffer.resize (std::max<size_t> (2 * buffer.size(), needed));
            continue;
        }
        if (status != 0)
            return 0;
        break;
    }
    const auto total = *reinterpret_cast<const ULONG*> (buffer.data());
    const auto* entries = reinterpret_cast<const Entry*> (buffer.data() + sizeof (void*));
    const auto self = (USHORT) GetCurrentProcessId();
    return (DWORD) std::count_if (entries, entries + total, [self] (const Entry& e)
        { return e.processId == self; });
}

/** GDI objects: GetGuiResources, else how much of the process's GDI handle
    table is taken. Wine gives out the slots freed last first, then new ones, so
    the highest slot that a few thousand new brushes get, less their number, is
    the number of objects already there. */
inline DWORD gdiObjectCount()
{
    if (const auto count = GetGuiResources (GetCurrentProcess(), GR_GDIOBJECTS); count > 0)
        return count;

    std::vector<HBRUSH> brushes;
    DWORD highest = 0;
    for (int i = 0; i < 4096; ++i)
    {
        const auto brush = CreateSolidBrush (RGB (i % 256, 0, 0));
        if (brush == nullptr)
            break;
        brushes.push_back (brush);
        highest = std::max (highest, (DWORD) ((uintptr_t) brush & 0xffff));
    }
    for (auto* brush : brushes)
        DeleteObject (brush);
    return highest + 1 > brushes.size() ? highest + 1 - (DWORD) brushes.size() : 0;
}

/** Windows of this process, top-level and inside others. */
inline DWORD windowCount()
{
    struct Counter
    {
        DWORD count = 0;
        static BOOL CALLBACK add (HWND window, LPARAM counter)
        {
            DWORD process = 0;
            GetWindowThreadProcessId (window, &process);
            if (process == GetCurrentProcessId())
            {
                ++reinterpret_cast<Counter*> (counter)->count;
                EnumChildWindows (window, addChild, counter);
            }
            return TRUE;
        }
        static BOOL CALLBACK addChild (HWND, LPARAM counter)
        {
            ++reinterpret_cast<Counter*> (counter)->count;
            return TRUE;
        }
    } counter;
    EnumWindows (Counter::add, (LPARAM) &counter);
    return counter.count;
}

/** Private bytes: the commit charge (PrivateUsage, which Wine leaves 0, else
    PagefileUsage). */
inline SIZE_T privateBytes()
{
    PROCESS_MEMORY_COUNTERS_EX memory {};
    memory.cb = sizeof (memory);
    GetProcessMemoryInfo (GetCurrentProcess(), (PROCESS_MEMORY_COUNTERS*) &memory, sizeof (memory));
    return memory.PrivateUsage > 0 ? memory.PrivateUsage : memory.PagefileUsage;
}

struct Usage
{
    DWORD handles = 0, gdiObjects = 0, windows = 0;
    SIZE_T privateBytes = 0;
};

inline Usage usageNow() { return { handleCount(), gdiObjectCount(), windowCount(), privateBytes() }; }
} // namespace ProcessUsage
