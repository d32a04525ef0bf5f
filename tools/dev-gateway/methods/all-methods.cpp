/*
 * Fills one registry with every console area's methods; the areas must register distinct names,
 * since a duplicate trips the assertion in addAsync.
 */
#include "methods/register-methods.hpp"

void registerAllMethods(MethodRegistry& registry)
{
    registerOverviewMethods(registry);
    registerSessionsMethods(registry);
    registerChannelsMethods(registry);
    registerCronMethods(registry);
    registerDevicesMethods(registry);
}
