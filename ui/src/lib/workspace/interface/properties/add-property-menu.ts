// The Add Property menu: the property types, their availability, and the creation flow behind each.
import { getToastManager, type MenuItem, type ModalManager } from 'brenmoor-ui';
import type { PropertyDef } from '../../model/workspace-fields';
import { ensureWorkspaceForAction, type WorkspaceActionPane } from '../workspace-feature';
import type { WorkspaceManager } from '../workspace-manager.svelte';
import { copyDatePropertyValuesToCalendar, createProperty, createTagsPropertyFromGlobalTags, type PropertyMutationEnvironment } from '../workspace-mutations';

export type PropertyGroup = 'global' | 'basic' | 'advanced';

export interface PropertyTypeDefinition {
	type: string;
	name: string;
	group: PropertyGroup;
	description: string;
}

/** Every property type with its display name (also a new property's default name), in menu order. */
export const PROPERTY_TYPE_DEFINITIONS: readonly PropertyTypeDefinition[] = [
	{ type: 'tags', name: 'Tags', group: 'global', description: 'Shared tags with optional icons' },
	{ type: 'rating', name: 'Rating', group: 'global', description: '1-5 star rating' },
	{ type: 'calendar', name: 'Calendar', group: 'global', description: 'Shared calendar date for this workspace' },
	{ type: 'text', name: 'Text', group: 'basic', description: 'Single line text' },
	{ type: 'select', name: 'Select', group: 'basic', description: 'Single choice from options' },
	{ type: 'multi-select', name: 'Multi-select', group: 'basic', description: 'Multiple choices with colors' },
	{ type: 'status', name: 'Status', group: 'basic', description: 'Workflow status indicator' },
	{ type: 'url', name: 'URL', group: 'basic', description: 'Clickable link' },
	{ type: 'date', name: 'Date', group: 'basic', description: 'Date with optional time/range' },
	{ type: 'time', name: 'Time', group: 'basic', description: 'Elapsed time with a stopwatch' },
	{ type: 'number', name: 'Number', group: 'basic', description: 'Numeric value' },
	{ type: 'boolean', name: 'Checkbox', group: 'basic', description: 'Yes/No toggle' },
	{ type: 'relation', name: 'Relation', group: 'advanced', description: 'Link to files in a Workspace Folder' },
	{ type: 'formula', name: 'Formula', group: 'advanced', description: 'Calculate a live value from other properties' },
	{ type: 'rollup', name: 'Rollup', group: 'advanced', description: 'Summarize values through a Relation' }
];

export const ADD_PROPERTY_MENU_ORDER: readonly string[] = PROPERTY_TYPE_DEFINITIONS.map((d) => d.type);

const SECTIONS: readonly { group: PropertyGroup; label: string; note?: string }[] = [
	{ group: 'global', label: 'Global Properties', note: 'Global properties are shared across all Workspaces.' },
	{ group: 'basic', label: 'Basic Properties' },
	{ group: 'advanced', label: 'Advanced Properties' }
];

const GLOBAL_TYPES = new Set(['tags', 'rating', 'calendar']);

/** Creation flows that other features supply: until one is set its type does nothing. */
export interface PropertyCreationHooks {
	/** "Create Relation Property" dialog, then the Relation's creation. */
	createRelation?(manager: WorkspaceManager, modals: ModalManager): Promise<PropertyDef | undefined>;
	/** "Configure Rollup" dialog, then the Rollup's creation. */
	createRollup?(manager: WorkspaceManager, modals: ModalManager): Promise<PropertyDef | undefined>;
}

export const propertyCreationHooks: PropertyCreationHooks = {};

/** Why a type cannot be added now, or nothing when it can. */
export function addPropertyDisabledReason(workspace: WorkspaceManager, type: string): string | undefined {
	if (GLOBAL_TYPES.has(type) && workspace.isInWorkspace && !workspace.propertyDefsKnown) return 'Workspace Folder properties are still loading.';
	const has = (t: string) => workspace.properties.some((p) => p.type === t);
	if (GLOBAL_TYPES.has(type) && has(type)) return `This workspace folder already has a ${type} property.`;
	if (type === 'rollup' && !has('relation')) return 'Add a Relation first.';
	return undefined;
}

export interface AddPropertyMenuOption extends PropertyTypeDefinition {
	disabled: boolean;
	reason?: string;
	/** The description, joined with the reason when disabled. */
	detail: string;
	/** The tooltip: description and reason on separate lines. */
	tooltip: string;
	select(): void;
}

export interface AddPropertyMenuSection {
	group: PropertyGroup;
	label: string;
	note?: string;
	options: AddPropertyMenuOption[];
}

/** The definitions in menu order; fails when the order and the definitions disagree. */
export function orderedDefinitions(
	order: readonly string[] = ADD_PROPERTY_MENU_ORDER,
	definitions: readonly PropertyTypeDefinition[] = PROPERTY_TYPE_DEFINITIONS
): PropertyTypeDefinition[] {
	if (order.length !== definitions.length) throw new Error('Add Property menu order must include every property type.');
	const byType = new Map(definitions.map((d) => [d.type, d]));
	return order.map((type) => {
		const d = byType.get(type);
		if (!d) throw new Error(`Missing Add Property definition for "${type}".`);
		return d;
	});
}

export function buildAddPropertyMenuOptions(workspace: WorkspaceManager, onselect: (type: string) => void): AddPropertyMenuSection[] {
	const defs = orderedDefinitions();
	return SECTIONS.map(({ group, label, note }) => {
		const inGroup = defs.filter((d) => d.group === group);
		// Within Basic the URL entry comes last.
		if (group === 'basic') inGroup.sort((a, b) => Number(a.type === 'url') - Number(b.type === 'url'));
		const options = inGroup.map((d): AddPropertyMenuOption => {
			const reason = addPropertyDisabledReason(workspace, d.type);
			return {
				...d,
				disabled: !!reason,
				reason,
				detail: reason ? `${d.description} - ${reason}` : d.description,
				tooltip: reason ? `${d.description}\n${reason}` : d.description,
				select: () => {
					if (!reason) onselect(d.type);
				}
			};
		});
		return { group, label, note, options };
	});
}

const sectionsToItems = (sections: AddPropertyMenuSection[]): MenuItem[] =>
	sections.flatMap((s, i): MenuItem[] => [
		...(i > 0 ? [{ type: 'separator' } as const] : []),
		{ type: 'label', label: s.label },
		...(s.note ? [{ type: 'label', label: s.note } as const] : []),
		...s.options.map(
			(o): MenuItem => ({
				type: 'action',
				id: `add-property-${o.type}`,
				label: o.name,
				description: o.detail,
				disabled: o.disabled,
				action: o.select
			})
		)
	]);

const toastEnv = (): PropertyMutationEnvironment => ({ toastError: (message) => getToastManager().error(message) });

/** Creates a property of the type in the manager's workspace; nothing when the type is disabled or a dialog is cancelled. */
export async function createPropertyFromType(workspace: WorkspaceManager, type: string, modals: ModalManager): Promise<PropertyDef | undefined> {
	if (addPropertyDisabledReason(workspace, type)) return undefined;
	const definition = PROPERTY_TYPE_DEFINITIONS.find((d) => d.type === type);
	if (!definition) return undefined;
	switch (type) {
		case 'relation':
			return propertyCreationHooks.createRelation?.(workspace, modals);
		case 'rollup':
			return propertyCreationHooks.createRollup?.(workspace, modals);
		case 'formula':
			// The editor's save creates the property.
			return (await import('../../formula/formula-editor-entry')).openFormulaEditor(workspace, undefined, modals);
		case 'tags':
			return createTagsPropertyFromGlobalTags(workspace, 'Tags', toastEnv());
		case 'calendar':
			return createCalendarProperty(workspace, modals);
		default:
			return createProperty(workspace, definition.name, type, null, toastEnv());
	}
}

async function createCalendarProperty(workspace: WorkspaceManager, modals: ModalManager): Promise<PropertyDef | undefined> {
	const dates = workspace.properties.filter((p) => p.type === 'date');
	let sourceId: string | null = null;
	if (dates.length > 0) {
		const dialog = (await import('./CreateCalendarPropertyDialog.svelte')).default;
		const choice = await modals.open<{ sourceId: string | null }>(dialog, {
			dateProperties: dates.map((p) => ({ id: p.id, name: p.displayName || p.name }))
		});
		if (!choice) return undefined;
		sourceId = choice.sourceId;
	}
	const created = await createProperty(workspace, 'Calendar', 'calendar', null, toastEnv());
	if (created && sourceId) await copyDatePropertyValuesToCalendar(workspace, sourceId, created.id);
	return created;
}

export function buildAddPropertyMenuItems(workspace: WorkspaceManager, modals: ModalManager, onCreated?: (p: PropertyDef) => void): MenuItem[] {
	return sectionsToItems(
		buildAddPropertyMenuOptions(workspace, (type) => {
			void createPropertyFromType(workspace, type, modals).then((p) => p && onCreated?.(p));
		})
	);
}

/** A pane as the creation flow needs it: its manager, folder and navigation. */
export type AddPropertyPane = WorkspaceActionPane;

/** Creates from a pane: its shown folder becomes a Workspace Folder first when it is not one. */
export async function createPropertyForPaneFromType(pane: AddPropertyPane, type: string, modals: ModalManager): Promise<PropertyDef | undefined> {
	const folder = pane.currentPath();
	if (!folder) return undefined;
	const manager = pane.workspace;
	if (manager.isInWorkspace && manager.contains(folder)) return createPropertyFromType(manager, type, modals);
	return ensureWorkspaceForAction(pane, { path: folder, kind: 'directory' }, 'Add Property', () => createPropertyFromType(manager, type, modals));
}

export function buildAddPropertyMenuItemsForPane(pane: AddPropertyPane, modals: ModalManager, onCreated?: (p: PropertyDef) => void): MenuItem[] {
	return sectionsToItems(
		buildAddPropertyMenuOptions(pane.workspace, (type) => {
			void createPropertyForPaneFromType(pane, type, modals).then(
				(p) => p && onCreated?.(p),
				(e: unknown) => getToastManager().error(e instanceof Error ? e.message : String(e))
			);
		})
	);
}

export interface FocusRect {
	left: number;
	top: number;
	width: number;
	height: number;
}

export type FocusKey = 'ArrowUp' | 'ArrowDown' | 'ArrowLeft' | 'ArrowRight' | 'Home' | 'End';

/**
 * The entry the key moves focus to among enabled entries: Home and End the first and last; an arrow the
 * entry more than 1 px away that way whose centre scores lowest on along + 2 × across.
 */
export function nextFocusIndex(rects: readonly (FocusRect | null)[], current: number, key: FocusKey): number {
	const enabled = rects.flatMap((r, i) => (r ? [i] : []));
	if (enabled.length === 0) return -1;
	if (key === 'Home') return enabled[0];
	if (key === 'End') return enabled[enabled.length - 1];
	const from = rects[current];
	if (!from) return enabled[0];
	const centre = (r: FocusRect) => [r.left + r.width / 2, r.top + r.height / 2] as const;
	const [cx, cy] = centre(from);
	const [dx, dy] = { ArrowUp: [0, -1], ArrowDown: [0, 1], ArrowLeft: [-1, 0], ArrowRight: [1, 0] }[key];
	let best = current;
	let bestScore = Infinity;
	for (const i of enabled) {
		if (i === current) continue;
		const [x, y] = centre(rects[i]!);
		const along = (x - cx) * dx + (y - cy) * dy;
		if (along <= 1) continue;
		const across = Math.abs(dx !== 0 ? y - cy : x - cx);
		const score = along + 2 * across;
		if (score < bestScore) {
			bestScore = score;
			best = i;
		}
	}
	return best;
}
