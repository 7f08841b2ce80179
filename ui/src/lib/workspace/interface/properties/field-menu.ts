// The field menu of a property (column headers, property rows): identity, configuration, Display as, delete.
import { getModalManager, type MenuItem, type ModalManager } from 'brenmoor-ui';
import type { PropertyDef } from '../../model/workspace-fields';
import { buildDateDisplayAsMenuItems, buildNumberDisplayAsMenuItems } from '../../formatting/display-as-menus';
import { CUSTOM_NUMBER_DISPLAY_AS } from '../../formatting/number-display';
import type { WorkspaceManager } from '../workspace-manager.svelte';
import { updateProperty } from '../workspace-mutations';
import { openDeletePropertyFlow } from './delete-property-flow';
import { mountedMenuItem } from './mounted-menu-item';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';

// The identity row (with its icon and colour pickers) and the options editor load when their menu is first opened.
const PropertyIdentityItem = lazyComponent(() => import('./PropertyIdentityItem.svelte'));
const PropertyOptionsEditor = lazyComponent(() => import('./PropertyOptionsEditor.svelte'));

export type FieldMenuActionKind =
	| 'identity'
	| 'configure-options'
	| 'configure-relation'
	| 'configure-rollup'
	| 'edit-formula'
	| 'display-as-number'
	| 'display-as-date';

export type FieldMenuTarget = { kind: 'property'; property: PropertyDef } | { kind: 'file-metadata'; fieldId: string; fieldType: string };

export const MANAGED_OPTION_TYPES = new Set(['select', 'multi-select', 'tags', 'status']);

const formulaKind = (p: PropertyDef) => p.outputKind ?? p.config?.formula?.outputType?.kind ?? null;
const rollupOutput = (p: PropertyDef) => p.rollupOutputType ?? p.config?.outputType ?? null;

/** The actions a target gets, in menu order. */
export function fieldMenuActions(target: FieldMenuTarget): FieldMenuActionKind[] {
	if (target.kind === 'file-metadata') return target.fieldType === 'date' ? ['display-as-date'] : [];
	const p = target.property;
	const out: FieldMenuActionKind[] = ['identity'];
	if (MANAGED_OPTION_TYPES.has(p.type)) out.push('configure-options');
	else if (p.type === 'relation') out.push('configure-relation');
	else if (p.type === 'rollup') out.push('configure-rollup');
	else if (p.type === 'formula') out.push('edit-formula');
	const number = p.type === 'number' || (p.type === 'rollup' && rollupOutput(p) === 'number') || (p.type === 'formula' && formulaKind(p) === 'number');
	const date =
		p.type === 'date' ||
		p.type === 'calendar' ||
		(p.type === 'rollup' && rollupOutput(p) === 'date') ||
		(p.type === 'formula' && (formulaKind(p) === 'date' || formulaKind(p) === 'date-range'));
	if (number) out.push('display-as-number');
	else if (date) out.push('display-as-date');
	return out;
}

/** Configuration bodies other features supply; an action without one is left out. */
export interface FieldMenuHooks {
	relationConfiguration?(workspace: WorkspaceManager, property: PropertyDef, onClose: () => void): MenuItem[];
	rollupConfiguration?(workspace: WorkspaceManager, property: PropertyDef, onClose: () => void): MenuItem[];
	/** The file-metadata date format preference of a field. */
	metadataDisplayAs?: { get(fieldId: string): string | undefined; set(fieldId: string, formatId: string | null): void };
}

export const fieldMenuHooks: FieldMenuHooks = {};

export interface FieldMenuOptions {
	target: FieldMenuTarget;
	workspace: WorkspaceManager;
	onClose: () => void;
	omitActions?: readonly FieldMenuActionKind[];
	modals?: ModalManager;
}

export { mountedMenuItem } from './mounted-menu-item';

function identityItem(workspace: WorkspaceManager, property: PropertyDef): MenuItem {
	return mountedMenuItem('field-identity', 'Property identity', PropertyIdentityItem, {
		name: property.displayName || property.name,
		icon: property.icon ?? null,
		onRename: (name: string) => updateProperty(workspace, property.id, { displayName: name }),
		onIconChange: (icon: string | null) => void updateProperty(workspace, property.id, { icon })
	});
}

function numberDisplayItem(workspace: WorkspaceManager, property: PropertyDef, onClose: () => void, modals: () => ModalManager): MenuItem {
	const config = property.config ?? {};
	const store = (patch: Record<string, unknown>) => void updateProperty(workspace, property.id, { config: { ...config, ...patch } });
	const custom: MenuItem = {
		type: 'action',
		id: 'number-custom',
		label: 'Custom…',
		selected: config.displayAs === CUSTOM_NUMBER_DISPLAY_AS,
		action: async () => {
			onClose();
			const { default: editor } = await import('./NumberDisplayAsCustomEditor.svelte');
			const affix = await modals().open<Record<string, unknown>>(editor, { affix: config.customNumberAffix ?? null });
			if (affix) store({ displayAs: CUSTOM_NUMBER_DISPLAY_AS, customNumberAffix: affix });
		}
	};
	return {
		type: 'submenu',
		id: 'field-display-as',
		label: 'Display as',
		items: () =>
			buildNumberDisplayAsMenuItems(config, {
				customItem: custom,
				onSelect: (id) => {
					// "Number" removes the setting.
					const { displayAs: _, customNumberAffix: __, ...rest } = config;
					void updateProperty(workspace, property.id, { config: id ? { ...rest, displayAs: id } : rest });
				}
			})
	};
}

function dateDisplayItem(workspace: WorkspaceManager, property: PropertyDef): MenuItem {
	const config = property.config ?? {};
	return {
		type: 'submenu',
		id: 'field-display-as',
		label: 'Display as',
		items: () =>
			buildDateDisplayAsMenuItems(config, {
				includeTime: false,
				onSelect: (id) => void updateProperty(workspace, property.id, { config: { ...config, displayAs: id } })
			})
	};
}

function metadataDateItem(fieldId: string): MenuItem[] {
	const pref = fieldMenuHooks.metadataDisplayAs;
	if (!pref) return [];
	return [
		{
			type: 'submenu',
			id: 'field-display-as',
			label: 'Display as',
			items: () =>
				buildDateDisplayAsMenuItems(null, {
					includeTime: true,
					selectedId: pref.get(fieldId) ?? null,
					onSelect: (id) => pref.set(fieldId, id),
					onClear: () => pref.set(fieldId, null)
				})
		}
	];
}

/** The property's own items for the target, without the footer. */
export function buildFieldMenuItems(options: FieldMenuOptions): MenuItem[] {
	const { target, workspace, onClose } = options;
	const modals = () => options.modals ?? getModalManager();
	const omit = new Set(options.omitActions ?? []);
	const actions = fieldMenuActions(target).filter((a) => !omit.has(a));
	if (target.kind === 'file-metadata') return actions.includes('display-as-date') ? metadataDateItem(target.fieldId) : [];
	const property = workspace.getProperty(target.property.id) ?? target.property;
	const items: MenuItem[] = [];
	for (const action of actions) {
		switch (action) {
			case 'identity':
				items.push(identityItem(workspace, property));
				break;
			case 'configure-options':
				items.push({
					type: 'submenu',
					id: 'field-configure-options',
					label: 'Configure property',
					items: () => [mountedMenuItem('field-options', 'Property options', PropertyOptionsEditor, { workspace, propertyId: property.id, autofocus: false })]
				});
				break;
			case 'configure-relation': {
				const body = fieldMenuHooks.relationConfiguration;
				if (body) items.push({ type: 'submenu', id: 'field-configure-relation', label: 'Configure property', items: () => body(workspace, property, onClose) });
				break;
			}
			case 'configure-rollup': {
				const body = fieldMenuHooks.rollupConfiguration;
				if (body) items.push({ type: 'submenu', id: 'field-configure-rollup', label: 'Configure rollup', items: () => body(workspace, property, onClose) });
				break;
			}
			case 'edit-formula':
				items.push({
					type: 'action',
					id: 'field-edit-formula',
					label: 'Edit formula',
					action: () => {
						onClose();
						void import('../../formula/formula-editor-entry').then((m) => m.openFormulaEditor(workspace, property, modals()));
					}
				});
				break;
			case 'display-as-number':
				items.push(numberDisplayItem(workspace, property, onClose, modals));
				break;
			case 'display-as-date':
				items.push(dateDisplayItem(workspace, property));
				break;
		}
	}
	return items;
}

/** "Delete property", for a property target. */
export function buildFieldFooterItems(options: FieldMenuOptions): MenuItem[] {
	const { target, workspace, onClose } = options;
	if (target.kind !== 'property') return [];
	return [
		{
			type: 'action',
			id: 'field-delete-property',
			label: 'Delete property',
			danger: true,
			action: () => {
				onClose();
				const property = workspace.getProperty(target.property.id) ?? target.property;
				void openDeletePropertyFlow(workspace, property, options.modals ?? getModalManager());
			}
		}
	];
}

/** Sections joined by single separators; separators at the ends or next to each other are dropped. */
export function joinMenuSections(sections: readonly (readonly MenuItem[])[]): MenuItem[] {
	const out: MenuItem[] = [];
	for (const item of sections.flatMap((s, i) => (i > 0 ? [{ type: 'separator' } as MenuItem, ...s] : [...s]))) {
		if (item.type === 'separator' && (out.length === 0 || out[out.length - 1].type === 'separator')) continue;
		out.push(item);
	}
	while (out.length > 0 && out[out.length - 1].type === 'separator') out.pop();
	return out;
}

export function buildComposedFieldMenuItems(options: FieldMenuOptions, surfaceItems: readonly MenuItem[]): MenuItem[] {
	return joinMenuSections([buildFieldMenuItems(options), surfaceItems, buildFieldFooterItems(options)]);
}
