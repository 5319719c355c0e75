#include "game/tasks/Target.h"

#include "game/objects/Grid.h"

#include <cmath>

using namespace NX2;

Target Target::point(float x, float y)
{
    Target target;
    target.m_kind = Kind::Point;
    target.m_x = x;
    target.m_y = y;
    return target;
}

Target Target::gridNode(const GridNode* node)
{
    Target target;
    if (!node || !node->grid)
        return target;
    target.m_kind = Kind::GridNode;
    target.m_grid.reset(node->grid);
    target.m_cellX = node->x;
    target.m_cellY = node->y;
    return target;
}

Grid* Target::cellGrid() const
{
    Grid* grid = m_grid.lock().get();
    return grid && grid->isValid(m_cellX, m_cellY) ? grid : nullptr;
}

bool Target::isValid() const
{
    switch (m_kind) {
    case Kind::Point:
        return true;
    case Kind::GridNode:
        return cellGrid() != nullptr;
    default:
        return false;
    }
}

Point_t<float> Target::getPosition() const
{
    switch (m_kind) {
    case Kind::Point:
        return {m_x, m_y};
    case Kind::GridNode:
        if (const Grid* grid = cellGrid())
            return grid->getCellCenter(m_cellX, m_cellY);
        return {};
    default:
        return {};
    }
}

Point_t<float> Target::getRoundedPosition() const
{
    const Point_t<float> position = getPosition();
    return {std::nearbyint(position.x), std::nearbyint(position.y)};
}

GridNode* Target::getGridNode(const Grid* grid) const
{
    if (!grid || grid->count() == 0)
        return nullptr;
    switch (m_kind) {
    case Kind::Point:
        return grid->getNodeAtPoint({m_x, m_y});
    case Kind::GridNode:
        return cellGrid() == grid ? &grid->nodeAt(m_cellX, m_cellY) : nullptr;
    default:
        return nullptr;
    }
}
