// The command records the built-in providers hand to the command manager.
export type {
	Command as BuiltinCommand,
	CommandContext as BuiltinCommandContext,
	CommandProvider as BuiltinCommandProvider,
	CommandContextKey,
	ContextMenuPlacementConfig as ContextMenuPlacement,
	ToolbarPlacementConfig as ToolbarPlacement
} from '$lib/app/commands/types';
export type { ShortcutDefinition } from '$lib/app/shortcuts/shortcut-parser';
