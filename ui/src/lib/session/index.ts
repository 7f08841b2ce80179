export * from './session-record';
export * from './color-library';
export * from './known-workspaces';
export { StateManager, SELECTED_PATH_WRITE_DELAY_MS, MAX_RECENT_COMMANDS, type StateManagerHost } from './state.svelte';
export { KeyValueStore, type PluginInvoke } from './kv-store';
