// What the menu and command-bar builders read of the command manager.
import type { BuiltinCommand, BuiltinCommandContext } from '$lib/plugins/builtin/commands/types';
import type { FileEntry } from '$lib/explorer/file-entry';

export interface CommandRegistrationLike {
	command: BuiltinCommand;
	providerId: string;
}

export interface CommandPresentationLike {
	label?: string;
	description?: string;
	icon?: string;
}

export interface CommandSource {
	/** Root commands in registry order. */
	rootRegistrations(): CommandRegistrationLike[];
	providerName(providerId: string): string;
	contextForTarget(pane: unknown, target: FileEntry | null, selected: FileEntry[]): BuiltinCommandContext;
	contextFor(pane: unknown): BuiltinCommandContext;
	isAvailable(command: BuiltinCommand, ctx: BuiltinCommandContext): boolean;
	presentation(command: BuiltinCommand, ctx: BuiltinCommandContext): CommandPresentationLike;
	shortcutDisplay(commandId: string): string | null;
	executeWithContext(commandId: string, ctx: BuiltinCommandContext): Promise<boolean>;
	/** Refreshes the manager's key set for a pane before a menu is built. */
	updateContextKeys?(pane: unknown): void;
}
