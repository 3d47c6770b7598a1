#pragma once
// The scene's navigation mesh: baking a nav mesh component's triangle soup
// into a single-tile Detour nav mesh with its query object.

struct NavMeshComponent;

class NavigationSystem {
public:
    // Releases the component's baked mesh and query, clears its pending flag
    // and bakes its geometry with its settings. False, with one log line in
    // the category Nav, when the input is empty or malformed (counts that are
    // not multiples of three, triangle indices outside the vertex list,
    // coordinates or settings that are not usable numbers), when the cell
    // grid is beyond the budget, or when a build stage fails; the component
    // then has no nav mesh.
    static bool bake(NavMeshComponent& navMesh);
};
