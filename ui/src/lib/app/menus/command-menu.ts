// The command items of a file context menu, in the registry's placement order.
import type { MenuItem } from 'brenmoor-ui';
import type { FileEntry } from '$lib/explorer/file-entry';
import type { BuiltinCommand, ContextMenuPlacement } from '$lib/plugins/builtin/commands/types';
import type { CommandSource } from './command-source';

const menuPlacement = (command: BuiltinCommand) =>
	command.defaultPlacements?.find((p): p is ContextMenuPlacement => p.area === 'contextMenu');

export function buildCommandMenuItems(source: CommandSource, pane: unknown, target: FileEntry | null, selected: FileEntry[]): MenuItem[] {
	const multiple = selected.length > 1;
	source.updateContextKeys?.(pane);
	const ctx = source.contextForTarget(pane, target, selected);
	const placed = source
		.rootRegistrations()
		.map(({ command }) => ({ command, placement: menuPlacement(command) }))
		.filter((p): p is { command: BuiltinCommand; placement: ContextMenuPlacement } => {
			if (!p.placement) return false;
			const mode = p.placement.selectionMode ?? 'both';
			if ((mode === 'single' && multiple) || (mode === 'multi' && !multiple)) return false;
			return source.isAvailable(p.command, ctx);
		})
		.map((p, index) => ({ ...p, index }))
		.sort((a, b) => (a.placement.order ?? 100) - (b.placement.order ?? 100) || a.index - b.index);

	const toItem = ({ command, placement }: (typeof placed)[number]): MenuItem => {
		const shown = source.presentation(command, ctx);
		return {
			type: 'action',
			id: command.id,
			label: shown.label ?? command.label,
			description: shown.description ?? command.description,
			icon: shown.icon ?? command.icon,
			shortcut: source.shortcutDisplay(command.id) ?? undefined,
			danger: placement.danger,
			disabled: command.disabled?.(ctx) ?? false,
			action: () => void source.executeWithContext(command.id, ctx)
		};
	};

	const roots: MenuItem[] = [];
	const submenus = new Map<string, { info: NonNullable<ContextMenuPlacement['submenu']>; items: MenuItem[] }>();
	for (const entry of placed) {
		const submenu = entry.placement.submenu;
		if (!submenu) {
			roots.push(toItem(entry));
			continue;
		}
		if (!submenus.has(submenu.id)) submenus.set(submenu.id, { info: submenu, items: [] });
		submenus.get(submenu.id)!.items.push(toItem(entry));
	}
	for (const { info, items } of submenus.values()) {
		roots.push({ type: 'submenu', id: info.id, label: info.label, icon: info.icon, items });
	}
	return roots;
}
