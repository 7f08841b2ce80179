export * from './types';
export * from './registries';
export { PluginManager, AggregateCleanupError, type PluginManagerHost, type ModuleInstanceRef } from './plugin-manager';
export { registerBuiltinPlugins, builtinPlugins, type BuiltinRegistrationHost } from './builtin';
export { builtinModuleProviders } from './builtin/modules';
export { default as PluginSurfaceBoundary } from './PluginSurfaceBoundary.svelte';
