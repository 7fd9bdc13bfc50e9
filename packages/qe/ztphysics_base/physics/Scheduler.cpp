// Pairing constraints into blocks of two that share no movable body.

#include <cstring>

#include "ztphysics_base/physics/SolverStreams.h"

namespace zt::physics {

namespace {

constexpr uint32_t kNone = 0xffffffffu;

struct Lists {
    ScheduleInputs& in;
    ScheduleBody& Body(uint32_t offset) { return in.bodies[offset / 16]; }
    ScheduleUsage& Usage(uint32_t offset) { return in.usages[offset / 16]; }

    void UnlinkBody(uint32_t b) {
        ScheduleBody& body = Body(b);
        Body(body.previous).next = body.next;
        Body(body.next).previous = body.previous;
    }
    void LinkBodyAfter(uint32_t b, uint32_t after) {
        ScheduleBody& body = Body(b);
        body.previous = after;
        body.next = Body(after).next;
        Body(body.next).previous = b;
        Body(after).next = b;
    }
    void UnlinkUsage(uint32_t u) {
        ScheduleUsage& usage = Usage(u);
        Usage(usage.previous).next = usage.next;
        Usage(usage.next).previous = usage.previous;
    }
    // Decreasing use count: after the last body, from `start` on, whose count is not below b's.
    void Reinsert(uint32_t b) {
        ScheduleBody& body = Body(b);
        uint32_t p = body.previous != 0 && Body(body.previous).valid ? body.previous : 0;
        while (Body(p).next != 0 && Body(Body(p).next).useCount >= body.useCount) p = Body(p).next;
        LinkBodyAfter(b, p);
        body.valid = 1;
    }
    void Sort() {
        bool swapped = true;
        while (swapped) {
            swapped = false;
            uint32_t cur = Body(0).next;
            while (cur != 0 && Body(cur).next != 0) {
                const uint32_t nx = Body(cur).next;
                if (Body(cur).useCount < Body(nx).useCount) {
                    UnlinkBody(cur);
                    LinkBodyAfter(cur, nx);
                    swapped = true;
                } else {
                    cur = nx;
                }
            }
        }
    }
};

void PushSlot(SchedulingIterator& out, uint32_t constraint, uint32_t a, uint32_t b) {
    const uint32_t slot[3] = {constraint, a, b};
    out.Push(slot);
}
void PushPadding(SchedulingIterator& out) { PushSlot(out, 0, 0, 0); }

bool Independent(const SchedulePair& p, const SchedulePair& q) {
    auto clash = [](uint32_t body, const SchedulePair& other) {
        return body != 0 && (body == other.bodyA || body == other.bodyB);
    };
    return !clash(p.bodyA, q) && !clash(p.bodyB, q) && !clash(q.bodyA, p) && !clash(q.bodyB, p);
}

}  // namespace

void ScheduleInputs::Begin(uint32_t bodyCount) {
    numBodies = bodyCount;
    numPairs = 0;
    for (uint32_t b = 0; b < bodyCount; ++b) {
        bodies[b] = {((b + bodyCount - 1) % bodyCount) * 16, ((b + 1) % bodyCount) * 16, 1, 0};
        usages[b] = {b * 16, b * 16, kNone, kNone};
    }
}

void ScheduleInputs::AddPair(uint32_t bodyA, uint32_t bodyB) {
    Lists l{*this};
    const uint32_t p = numPairs++;
    const uint32_t ua = (numBodies + 2 * p) * 16, ub = ua + 16;
    auto link = [&](uint32_t u, uint32_t body, uint32_t other) {
        ScheduleUsage& head = usages[body];
        usages[u / 16] = {head.previous, body * 16, p * 16, other * 16};
        l.Usage(head.previous).next = u;
        head.previous = u;
        ++bodies[body].useCount;
    };
    link(ua, bodyA, bodyB);
    link(ub, bodyB, bodyA);
    pairs[p] = {ua, ub, bodyA * 16, bodyB * 16};
}

void ScheduleInputs::End() {
    Lists l{*this};
    bodies[0].useCount = 0;
    for (uint32_t b = 1; b < numBodies; ++b) {
        if (bodies[b].useCount != 0) continue;
        l.UnlinkBody(b * 16);
        bodies[b].valid = 0;  // out of the list for good: it moves under no constraint
    }
}

bool ScheduleTwoBody(SchedulingIterator& out, ScheduleInputs& in) {
    Lists l{in};
    out.Clear();
    l.Sort();
    uint32_t pending[4];
    uint32_t numPending = 0, slots = 0;
    auto closeBlock = [&] {
        for (uint32_t i = 0; i < numPending; ++i)
            if (l.Body(pending[i]).useCount != 0) l.Reinsert(pending[i]);
        numPending = 0;
        slots = 0;
    };
    uint32_t cur = l.Body(0).next;
    while (cur != 0 || numPending != 0) {
        if (cur == 0) {  // every body tried: pad the open block
            if (slots == 1) PushPadding(out);
            closeBlock();
            cur = l.Body(0).next;
            continue;
        }
        const uint32_t head = cur;
        uint32_t u = l.Usage(head).next;
        while (u != head) {
            const uint32_t other = l.Usage(u).otherBody;
            if (other == 0 || l.Body(other).valid) break;
            u = l.Usage(u).next;
        }
        if (u == head) {
            cur = l.Body(cur).next;
            continue;
        }
        const uint32_t p = l.Usage(u).pair;
        const SchedulePair pair = in.pairs[p / 16];
        PushSlot(out, p / 16, pair.bodyA / 16, pair.bodyB / 16);
        const uint32_t sides[2][2] = {{pair.bodyA, pair.usageA}, {pair.bodyB, pair.usageB}};
        for (const auto& side : sides) {
            if (side[0] == 0) continue;
            l.UnlinkUsage(side[1]);
            ScheduleBody& body = l.Body(side[0]);
            --body.useCount;
            if (body.valid) {
                l.UnlinkBody(side[0]);
                body.valid = 0;
                pending[numPending++] = side[0];
            }
        }
        if (++slots == 2) closeBlock();
        cur = l.Body(0).next;
    }
    out.Flush();
    return true;
}

bool ScheduleTwoBodyLinearSearch(SchedulingIterator& out, const ScheduleInputs& in) {
    out.Clear();
    if (in.numPairs > kLinearSchedulerFlags) return false;
    uint8_t scheduled[kLinearSchedulerFlags];
    std::memset(scheduled, 0, in.numPairs);
    for (uint32_t i = 0; i < in.numPairs; ++i) {
        const SchedulePair& p = in.pairs[i];
        if (scheduled[i] || (p.bodyA == 0 && p.bodyB == 0)) continue;
        PushSlot(out, i, p.bodyA / 16, p.bodyB / 16);
        scheduled[i] = 1;
        uint32_t j = i + 1;
        while (j < in.numPairs && (scheduled[j] || !Independent(p, in.pairs[j]))) ++j;
        if (j < in.numPairs) {
            PushSlot(out, j, in.pairs[j].bodyA / 16, in.pairs[j].bodyB / 16);
            scheduled[j] = 1;
        } else {
            PushPadding(out);
        }
    }
    out.Flush();
    return true;
}

bool ScheduleTwoBodyWorstCase(SchedulingIterator& out, const ScheduleInputs& in) {
    out.Clear();
    for (uint32_t i = 0; i < in.numPairs; ++i) {
        PushSlot(out, i, in.pairs[i].bodyA / 16, in.pairs[i].bodyB / 16);
        PushPadding(out);
    }
    out.Flush();
    return true;
}

}  // namespace zt::physics
