#pragma once
// Where a ballistic fake body first meets the level. Callers post a query with a result holder of
// their own; once per simulation step `Update` answers every pending query and marks its holder
// ready. A holder that goes away before the next update must be withdrawn with `Cancel`.

#include <cstdint>

#include "physdata/Trajectory.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {

class IIsland;

// A one-shot answer: written by the predictor only, final once `mIsReady` is set.
template <typename T, int N> struct future {
    T mFutureResult{};
    bool mIsReady = false;
};

using PredictionFuture = future<PredictionResults, 1>;

// The pull the sim world predicts flights under; the vault's world gravity is the same.
inline constexpr float kPredictionGravityY = -9.8f;

struct tTimeOfCollision {
    float Collision_Time = -1.0f;
    int Collision_Frame = -1;
};

class Predictor {
public:
    // Room for a fan of 16 selector queries plus the wipeout fall and the camera's three looks.
    static constexpr int kMaxQueries = 20;

    Predictor(IIsland* island, const TrajVec3& gravity);
    ~Predictor();
    Predictor(const Predictor&) = delete;
    Predictor& operator=(const Predictor&) = delete;

    // The last float of the three posting calls is accepted and not used.
    void SetupFakeBodyPrediction(PredictionFuture& holder, const TrajVec3& position, const TrajVec3& velocity,
                                 float radius, float duration, bool draw, float maxError, float unused);
    void SetupFakeBodyPrediction(PredictionFuture& holder, const tTrajectory& trajectory, float radius, float duration,
                                 bool draw, float maxError, float unused);
    void SetupLookAroundPrediction(PredictionFuture& holder, const TrajVec3& position, const TrajVec3& velocity,
                                   float radius, float duration, bool draw, float maxError, float unused);
    // Drops every pending query that writes to this holder.
    void Cancel(const PredictionFuture& holder);
    void Update();

    IIsland* GetIsland() const;
    const TrajVec3& GetGravity() const;
    int GetPendingCount() const;
    // Queries answered at once, with no collision, because the list was full.
    uint32_t GetOverflowCount() const;

    struct Implementation;

private:
    Implementation* pimpl;
};

}  // namespace Vyk::Physics
