// The dock arrangement document: its shape, the default arrangement and the migration of
// older versions.
import { shortModuleType, type DockPosition, type ModuleInstance } from '../deps';

export const LAYOUT_VERSION = 9;

export type PanelArrangement = 'tabs' | 'split-v' | 'split-h';

export interface ModuleGroup {
	id: string;
	modules: ModuleInstance[];
	activeModuleId?: string;
	size?: number;
	collapsed?: boolean;
}

export interface PanelConfig {
	position: DockPosition;
	arrangement: PanelArrangement;
	groups: ModuleGroup[];
	size: number;
	collapsed: boolean;
	maximized?: boolean;
}

export interface LayoutConfig {
	panels: Record<DockPosition, PanelConfig>;
}

export interface LayoutSnapshot {
	version: number;
	config: LayoutConfig;
	moduleStates: Record<string, unknown>;
}

export const DOCK_POSITIONS: readonly DockPosition[] = ['left', 'right', 'bottom'];

export function defaultLayoutConfig(): LayoutConfig {
	return {
		panels: {
			left: {
				position: 'left',
				arrangement: 'tabs',
				groups: [
					{
						id: 'default-left',
						modules: [
							{ id: 'nav-default', type: 'navigator' },
							{ id: 'workspace-list-default', type: 'workspace-list' },
							{ id: 'property-browser-default', type: 'property-browser' }
						],
						activeModuleId: 'nav-default'
					}
				],
				size: 256,
				collapsed: false
			},
			right: {
				position: 'right',
				arrangement: 'tabs',
				groups: [
					{
						id: 'inspector-default',
						modules: [
							{ id: 'preview-default', type: 'preview' },
							{ id: 'page-default', type: 'page' }
						],
						activeModuleId: 'preview-default'
					}
				],
				size: 360,
				collapsed: false
			},
			bottom: {
				position: 'bottom',
				arrangement: 'tabs',
				groups: [{ id: 'default-bottom', modules: [] }],
				size: 200,
				collapsed: true
			}
		}
	};
}

function isObject(value: unknown): value is Record<string, unknown> {
	return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Brings a stored document to the current version; version 9 comes back as it is. */
export function migratePanelLayoutSnapshot(document: unknown): LayoutSnapshot {
	const version = isObject(document) ? document.version : undefined;
	if (version === LAYOUT_VERSION) return document as unknown as LayoutSnapshot;
	if (version !== 8) throw new Error(`Unsupported panel layout version ${String(version)}; expected 8 or 9`);
	const copy = structuredClone(document) as unknown as LayoutSnapshot;
	const panels = (isObject(copy.config) && isObject(copy.config.panels) ? copy.config.panels : {}) as Partial<
		Record<DockPosition, PanelConfig>
	>;
	const removed: string[] = [];
	let hasPropertyBrowser = false;
	for (const position of DOCK_POSITIONS) {
		for (const group of panels[position]?.groups ?? []) {
			const kept = group.modules.filter((m) => {
				if (shortModuleType(m.type) !== 'tags') return true;
				removed.push(m.id);
				return false;
			});
			if (group.activeModuleId !== undefined && !kept.some((m) => m.id === group.activeModuleId)) {
				if (kept.length > 0) group.activeModuleId = kept[0].id;
				else delete group.activeModuleId;
			}
			group.modules = kept;
			if (kept.some((m) => shortModuleType(m.type) === 'property-browser')) hasPropertyBrowser = true;
		}
	}
	if (!hasPropertyBrowser && panels.left) {
		if (panels.left.groups.length === 0) panels.left.groups.push({ id: 'default-left', modules: [] });
		const group = panels.left.groups[0];
		const after = group.modules.findIndex((m) => shortModuleType(m.type) === 'workspace-list');
		group.modules.splice(after + 1, 0, { id: 'property-browser-default', type: 'property-browser' });
	}
	const states = isObject(copy.moduleStates) ? copy.moduleStates : {};
	for (const id of removed) delete states[id];
	copy.moduleStates = states;
	copy.version = LAYOUT_VERSION;
	return copy;
}
