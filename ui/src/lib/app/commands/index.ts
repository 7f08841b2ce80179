export * from './types';
export { CommandRegistry, getCommandRegistry, flattenCommands } from './command-registry';
export {
	CommandManager,
	getCommandManager,
	commandShortcutId,
	toolbarPlacementOf,
	DEFAULT_SHORTCUT_SECTION,
	type CommandManagerHost,
	type CommandSessionState,
	type CommandShortcutTarget
} from './command-manager.svelte';
export * from './command-context.helpers';
export * from './clipboard-state';
