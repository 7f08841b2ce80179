export * from './types';
export { CommandRegistry, getCommandRegistry, resetCommandRegistry, flattenCommands } from './command-registry';
export {
	CommandManager,
	getCommandManager,
	createWindowCommandManager,
	loadCommandRunning,
	isCommandDisabled,
	commandShortcutId,
	toolbarPlacementOf,
	DEFAULT_SHORTCUT_SECTION,
	type CommandManagerHost,
	type CommandSessionState,
	type CommandShortcutTarget
} from './command-manager.svelte';
export * from './command-context.helpers';
export * from './clipboard-state';
