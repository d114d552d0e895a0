// The browser model's class, registered by the categories' start-up.
#pragma once

// Registers "browsermodel" in the "nobox" namespace (later calls do nothing).
void browsermodel_initclass();
