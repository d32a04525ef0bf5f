#pragma once

class MethodRegistry;

// Each console area registers its gateway methods from its own file; a new
// area adds its file and one line to registerAllMethods().
void registerAllMethods(MethodRegistry& registry);

void registerOverviewMethods(MethodRegistry& registry);
void registerSessionsMethods(MethodRegistry& registry);
void registerChannelsMethods(MethodRegistry& registry);
void registerCronMethods(MethodRegistry& registry);
void registerDevicesMethods(MethodRegistry& registry);
