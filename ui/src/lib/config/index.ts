export { ConfigManager, type ConfigManagerHost, type DirectoryViewState } from './config-manager.svelte';
export * from './config-manager.logic';
