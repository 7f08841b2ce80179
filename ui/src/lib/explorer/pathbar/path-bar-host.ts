// What a path bar needs of the application, and the typed-path commit it runs.
import { normalizeForCompare, type MenuItem } from 'brenmoor-ui';
import type { Component } from 'svelte';
import type { Command, CommandContext, ToolbarCommandItem } from '$lib/app/commands/types';
import type { FolderDisplayIdentitySources } from '../folder-identity';
import type { PathBarConfigV3 } from './pathbar-config';

/** A registered command as the bar draws it. */
export interface PathBarCommandView {
	id: string;
	label: string;
	description?: string;
	tooltip?: string;
	icon: string;
	isAvailable: boolean;
	isDisabled: boolean;
	isActive: boolean;
	priority: number;
	fixed: boolean;
	showLabel?: boolean;
	showArrow?: boolean;
	badgeCount?: number | null;
	hasChildren: boolean;
	hasSubToolbar: boolean;
	/** The component drawn below the bar while this command's sub-toolbar is the pane's active one. */
	subToolbar?: Component<any>;
	execute(): unknown;
	/** The command's children as menu rows, for a dropdown. */
	childMenu(): MenuItem[];
}

export interface PathBarHost {
	/** The registered command for the pane, or nothing when it is unknown. */
	command(id: string, pane: unknown): PathBarCommandView | undefined;
	shortcut?(id: string): string | null;
	/** The view commands of the view-mode group: id, tooltip, icon, pressed. */
	viewModes?(pane: unknown): { id: string; title: string; icon: string; pressed: boolean; run(): void }[];
	readonly config: PathBarConfigV3;
	saveConfig(config: PathBarConfigV3): Promise<void>;
	resolveDirectory(path: string): Promise<string>;
	/** Shows an alert; a promise, when given, settles as it closes. */
	alert(title: string, message: string): void | Promise<void>;
	openInNewTab(path: string): void;
	/** Opens the path bar's settings; without it the bar offers no "Edit Path Bar". */
	editPathBar?(): void;
	folderSources(pane: unknown): FolderDisplayIdentitySources;
	/** Opens a menu; the kit's context menu of the calling component when absent. */
	openMenu?(items: MenuItem[], x: number, y: number, options?: { ariaLabel?: string }): void;
	/** Closes the menu `openMenu` opened. */
	closeMenu?(): void;
	onLayoutSettled?(handler: () => void): () => void;
}

const errorText = (e: unknown) => (typeof e === 'string' ? e : e instanceof Error ? e.message : String(e));

/**
 * Commits a typed path: blank does nothing; otherwise the core resolves it and the pane goes there
 * unless it is the folder already shown. A failure shows "Invalid path", the pane stays, and the
 * answer, once the alert is closed, is false: the typed text goes back into the field for mending.
 */
export async function commitTypedPath(
	text: string,
	currentPath: string,
	host: Pick<PathBarHost, 'resolveDirectory' | 'alert'>,
	navigate: (path: string) => unknown
): Promise<boolean> {
	const typed = text.trim();
	if (!typed) return true;
	let resolved: string;
	try {
		resolved = await host.resolveDirectory(typed);
	} catch (e) {
		await host.alert('Invalid path', errorText(e));
		return false;
	}
	if (normalizeForCompare(resolved) !== normalizeForCompare(currentPath)) await navigate(resolved);
	return true;
}

/** The command manager's side the bar reads. */
export interface PathBarCommandSource {
	getCommandAsToolbarItem(id: string, pane: never): ToolbarCommandItem | undefined;
	getShortcutDisplay(id: string): string | null;
	getContextFresh(pane: never): CommandContext;
	isAvailable(command: Command, ctx: CommandContext): boolean;
	isDisabled(command: Command, ctx: CommandContext): boolean;
}

export interface PathBarHostDeps {
	commands: PathBarCommandSource;
	config: { readonly pathBarConfigV3: PathBarConfigV3; setPathBarConfigV3(config: PathBarConfigV3): Promise<void> };
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	alert(title: string, message: string): void;
	openInNewTab(path: string): void;
	folderSources(pane: unknown): FolderDisplayIdentitySources;
	openMenu?: PathBarHost['openMenu'];
	closeMenu?: PathBarHost['closeMenu'];
	events?: { on(id: string, handler: () => void): { unsubscribe(): void } };
	/** The registered views, for the view-mode group. */
	views?: () => readonly { id: string; name: string }[];
	editPathBar?: () => void;
}

const subToolbarOf = (pane: unknown): string | null =>
	(pane as { activeSubToolbarId?: string | null } | null)?.activeSubToolbarId ?? null;

function childRows(children: readonly Command[] | undefined, ctx: CommandContext, commands: PathBarCommandSource): MenuItem[] {
	const rows: MenuItem[] = [];
	let group: string | undefined;
	for (const child of children ?? []) {
		if (!commands.isAvailable(child, ctx)) continue;
		// A separator falls between children of different menu groups.
		if (rows.length > 0 && child.menuGroup !== group) rows.push({ type: 'separator' });
		group = child.menuGroup;
		if (child.children?.length) {
			const items = child.submenuItems ? () => child.submenuItems!(ctx) : childRows(child.children, ctx, commands);
			rows.push({ type: 'submenu', id: child.id, label: child.label, icon: child.icon, disabled: commands.isDisabled(child, ctx), items });
			continue;
		}
		rows.push({
			type: 'action',
			id: child.id,
			label: child.label,
			icon: child.icon,
			description: child.description,
			disabled: commands.isDisabled(child, ctx),
			action: () => void child.action(ctx)
		});
	}
	return rows;
}

/** The bar's host over the window's command manager, preferences and bridge. */
export function createPathBarHost(deps: PathBarHostDeps): PathBarHost {
	const { commands } = deps;
	const command = (id: string, pane: unknown): PathBarCommandView | undefined => {
		const item = commands.getCommandAsToolbarItem(id, pane as never);
		if (!item) return undefined;
		const { command: c, placement } = item;
		const active = placement.subToolbar ? subToolbarOf(pane) === id : item.isActive;
		let badgeCount: number | null | undefined;
		try {
			badgeCount = placement.badgeCount?.(commands.getContextFresh(pane as never));
		} catch {
			badgeCount = undefined;
		}
		return {
			id,
			label: c.label,
			description: c.description,
			tooltip: c.tooltip,
			icon: item.icon,
			isAvailable: item.isAvailable,
			isDisabled: item.isDisabled,
			isActive: active,
			priority: placement.priority ?? 0,
			fixed: placement.fixed === true,
			showLabel: placement.showLabel,
			showArrow: placement.showArrow,
			badgeCount,
			hasChildren: (c.children?.length ?? 0) > 0,
			hasSubToolbar: placement.subToolbar !== undefined,
			subToolbar: placement.subToolbar,
			execute: item.execute,
			childMenu: () => childRows(c.children, commands.getContextFresh(pane as never), commands)
		};
	};
	return {
		command,
		shortcut: (id) => commands.getShortcutDisplay(id),
		viewModes: (pane) => {
			const current = (pane as { view?: { viewMode?: string } } | null)?.view?.viewMode;
			return (deps.views?.() ?? []).flatMap((view) => {
				const v = command(`core.view.${view.id}`, pane);
				if (!v?.isAvailable) return [];
				return [{ id: view.id, title: v.tooltip || v.label || view.name, icon: v.icon, pressed: current === view.id, run: () => void v.execute() }];
			});
		},
		get config() {
			return deps.config.pathBarConfigV3;
		},
		saveConfig: (config) => deps.config.setPathBarConfigV3(config),
		resolveDirectory: (path) => deps.invoke<string>('resolve_explorer_directory_cmd', { path }),
		alert: deps.alert,
		openInNewTab: deps.openInNewTab,
		editPathBar: deps.editPathBar,
		folderSources: deps.folderSources,
		openMenu: deps.openMenu,
		closeMenu: deps.closeMenu,
		onLayoutSettled: deps.events
			? (handler) => {
					const sub = deps.events!.on('core.layout.settled', handler);
					return () => sub.unsubscribe();
				}
			: undefined
	};
}
