// The command bar's rows for a pane: available commands, and parents with children as subgroups.
import type { CommandBarCommand, CommandBarSubgroup } from 'brenmoor-ui';
import type { BuiltinCommand, BuiltinCommandContext } from '$lib/plugins/builtin/commands/types';
import type { CommandSource } from './command-source';

export interface CommandBarEntries {
	commands: CommandBarCommand[];
	subgroups: CommandBarSubgroup[];
}

function row(source: CommandSource, command: BuiltinCommand, ctx: BuiltinCommandContext): CommandBarCommand {
	const shown = source.presentation(command, ctx);
	return {
		id: command.id,
		label: shown.label ?? command.label,
		description: shown.description ?? command.description,
		icon: shown.icon ?? command.icon,
		category: command.category,
		shortcut: source.shortcutDisplay(command.id) ?? undefined
	};
}

export function buildCommandBarEntries(source: CommandSource, pane: unknown, hiddenIds: readonly string[]): CommandBarEntries {
	const ctx = source.contextFor(pane);
	const hidden = new Set(hiddenIds);
	const available = source
		.rootRegistrations()
		.map((r) => r.command)
		.filter((c) => source.isAvailable(c, ctx));
	const subgroups: CommandBarSubgroup[] = [];
	const commands: CommandBarCommand[] = [];
	for (const command of available) {
		if (hidden.has(command.id)) continue;
		if (command.children?.length) {
			if (command.disabled?.(ctx)) continue;
			const items = command.children
				.filter((child) => !hidden.has(child.id) && source.isAvailable(child, ctx))
				.map((child) => row(source, child, ctx));
			if (items.length > 0) subgroups.push({ ...row(source, command, ctx), items });
		} else {
			commands.push(row(source, command, ctx));
		}
	}
	return { commands, subgroups };
}
