// The entries file context menus can show, in display order, and the projection that orders and filters a menu.
import type { MenuItem } from 'brenmoor-ui';

export type ContextMenuEntryType = 'command' | 'submenu';

export interface ContextMenuCatalogEntry {
	key: string;
	type: ContextMenuEntryType;
	id: string;
	label: string;
	description?: string;
	icon?: string;
	providerId: string;
	providerName: string;
	order: number;
	discoveryIndex: number;
}

/** What the catalogue reads of a registered root command. */
export interface CatalogCommand {
	id: string;
	label: string;
	description?: string;
	icon?: string;
	defaultPlacements?: ReadonlyArray<{
		area: string;
		order?: number;
		submenu?: { id: string; label: string; icon?: string } | null;
	}>;
}

export interface CatalogRegistration {
	command: CatalogCommand;
	providerId: string;
}

export const contextMenuEntryKey = (type: ContextMenuEntryType, id: string) => `${type}:${id}`;

/** Submenus that menu hosts insert themselves. */
export const CONTEXT_MENU_HOST_ENTRIES: ReadonlyArray<Omit<ContextMenuCatalogEntry, 'key' | 'discoveryIndex'>> = [
	{ type: 'submenu', id: 'file.openWith', label: 'Open in…', description: 'Open the selected file in another application', providerId: 'quorex.commands.file', providerName: 'File', order: 2 },
	{ type: 'submenu', id: 'core.file.pinFavorites', label: 'Pin to Favorites', description: 'Pin the selected item to Favorites', providerId: 'quorex.commands.file', providerName: 'File', order: 60 },
	{ type: 'submenu', id: 'core.file.new.context', label: 'New', description: 'Create an item in the selected folder', providerId: 'quorex.commands.file', providerName: 'File', order: 61 },
	{ type: 'submenu', id: 'core.workspace.editProperty', label: 'Edit Property', description: 'Set a Workspace Folder property value on the selected items', providerId: 'quorex.commands.workspace', providerName: 'Workspaces', order: 10 }
];

const HOST_SUBMENU_IDS = new Set(CONTEXT_MENU_HOST_ENTRIES.map((e) => e.id));

/** Pin and unpin count as the pin submenu entry. */
const REPLACED_COMMANDS = new Set(['core.file.pinFavorites', 'core.file.unpinFavorites']);

export const CONTEXT_MENU_PROVIDER_ORDER = [
	'quorex.commands.file',
	'quorex.commands.clipboard',
	'quorex.commands.archive',
	'quorex.commands.selection',
	'quorex.commands.workspace'
] as const;

/** Pinned providers first in their order; the rest keep the order they were met in. */
export function sortContextMenuProviderOrder(providerIds: readonly string[]): string[] {
	const pinned = CONTEXT_MENU_PROVIDER_ORDER.filter((id) => providerIds.includes(id));
	const rest = providerIds.filter((id) => !(CONTEXT_MENU_PROVIDER_ORDER as readonly string[]).includes(id));
	return [...new Set([...pinned, ...rest])];
}

export function buildContextMenuCatalog(
	registrations: readonly CatalogRegistration[],
	providerName: (providerId: string) => string
): ContextMenuCatalogEntry[] {
	const entries = new Map<string, ContextMenuCatalogEntry>();
	registrations.forEach(({ command, providerId }, index) => {
		if (REPLACED_COMMANDS.has(command.id)) return;
		const placement = command.defaultPlacements?.find((p) => p.area === 'contextMenu');
		if (!placement) return;
		const order = placement.order ?? 100;
		const submenu = placement.submenu;
		if (submenu) {
			const key = contextMenuEntryKey('submenu', submenu.id);
			const existing = entries.get(key);
			if (existing) {
				existing.order = Math.min(existing.order, order);
				existing.discoveryIndex = Math.min(existing.discoveryIndex, index);
				return;
			}
			entries.set(key, {
				key,
				type: 'submenu',
				id: submenu.id,
				label: submenu.label,
				icon: submenu.icon,
				providerId,
				providerName: providerName(providerId),
				order,
				discoveryIndex: index
			});
			return;
		}
		const key = contextMenuEntryKey('command', command.id);
		entries.set(key, {
			key,
			type: 'command',
			id: command.id,
			label: command.label,
			description: command.description,
			icon: command.icon,
			providerId,
			providerName: providerName(providerId),
			order,
			discoveryIndex: index
		});
	});
	CONTEXT_MENU_HOST_ENTRIES.forEach((host, i) => {
		const key = contextMenuEntryKey(host.type, host.id);
		entries.set(key, { ...host, key, discoveryIndex: registrations.length + i });
	});
	const list = [...entries.values()];
	const firstSeen = [...new Set(list.map((e) => e.providerId))];
	const rank = new Map(sortContextMenuProviderOrder(firstSeen).map((id, i) => [id, i]));
	return list.sort(
		(a, b) => rank.get(a.providerId)! - rank.get(b.providerId)! || a.order - b.order || a.discoveryIndex - b.discoveryIndex
	);
}

export function contextMenuKeyForMenuItem(item: MenuItem): string | null {
	if (item.type === 'separator' || item.type === 'label' || item.type === 'group') return null;
	if (REPLACED_COMMANDS.has(item.id)) return 'submenu:core.file.pinFavorites';
	if (HOST_SUBMENU_IDS.has(item.id)) return contextMenuEntryKey('submenu', item.id);
	return contextMenuEntryKey(item.type === 'submenu' ? 'submenu' : 'command', item.id);
}

/** Orders composed items by the catalogue, drops hidden and unknown ones, one separator between provider groups. */
export function projectVisibleContextMenuItems(
	items: readonly MenuItem[],
	catalog: readonly ContextMenuCatalogEntry[],
	hiddenKeys: readonly string[]
): MenuItem[] {
	const byKey = new Map<string, MenuItem>();
	for (const item of items) {
		const key = contextMenuKeyForMenuItem(item);
		if (key) byKey.set(key, item);
	}
	const hidden = new Set(hiddenKeys);
	const out: MenuItem[] = [];
	let provider: string | null = null;
	for (const entry of catalog) {
		if (hidden.has(entry.key)) continue;
		const item = byKey.get(entry.key);
		if (!item) continue;
		if (provider !== null && entry.providerId !== provider) out.push({ type: 'separator' });
		provider = entry.providerId;
		out.push(item);
	}
	return out;
}

/** Reveals every registered entry while keeping the choices made for absent plug-ins. */
export function showAllRegisteredContextMenuEntries(hiddenKeys: readonly string[], catalog: readonly ContextMenuCatalogEntry[]): string[] {
	const known = new Set(catalog.map((e) => e.key));
	return hiddenKeys.filter((k) => !known.has(k));
}
