// The Relation and Rollup flows behind Add Property, the field menu and the deletion of a two-way
// Relation, and where a Relation's targets and target workspace open. Dialogs load when first shown.
import { getToastManager, type MenuItem, type ModalManager } from 'brenmoor-ui';
import { lazyComponent } from '$lib/preview/lazy/lazy-component';
import type { PropertyConfig, PropertyDef } from '../../model/workspace-fields';
import type { RollupConfig } from '../../rollup/rollup-calculations';
import { propertyCreationHooks } from '../properties/add-property-menu';
import { twoWayRelationDeletion } from '../properties/delete-property-flow';
import { fieldMenuHooks, mountedMenuItem } from '../properties/field-menu';
import type { WorkspaceManager } from '../workspace-manager.svelte';
import { createProperty, createRelationProperty, type PropertyMutationEnvironment } from '../workspace-mutations';
import { workspaceDisplayName, type RelationCreationChoice } from './relation-creation';
import { UNAVAILABLE_PAIRED_PROPERTY, loadPairedPropertyName, type KeepSide } from './relation-dialogs';

// The settings editors load when their menu is first opened.
const RelationConfigurationEditor = lazyComponent(() => import('./RelationConfigurationEditor.svelte'));
const RollupConfigurationEditor = lazyComponent(() => import('../../rollup/RollupConfigurationEditor.svelte'));

/** Where Relation targets and target workspaces open; the shell fills it in. */
export interface RelationNavigation {
	openFolderTab?(path: string): void;
	openFileTab?(path: string): void;
	/** Opens the workspace at the path in a folder tab on one property's configuration. */
	showPropertyConfiguration?(workspacePath: string, propertyId: string): void;
}

export const relationNavigation: RelationNavigation = {};

export function openRelationTarget(path: string, isDir: boolean): void {
	if (isDir) relationNavigation.openFolderTab?.(path);
	else relationNavigation.openFileTab?.(path);
}

export function openRelationWorkspace(path: string): void {
	relationNavigation.openFolderTab?.(path);
}

export function openRelationWorkspaceProperty(workspacePath: string, propertyId: string): void {
	if (relationNavigation.showPropertyConfiguration) relationNavigation.showPropertyConfiguration(workspacePath, propertyId);
	else relationNavigation.openFolderTab?.(workspacePath);
}

const toastEnv = (): PropertyMutationEnvironment => ({ toastError: (message) => getToastManager().error(message) });

/** "Create Relation Property", then the Relation (and its counterpart when two-way). */
export async function createRelationFromDialog(
	manager: WorkspaceManager,
	modals: ModalManager,
	env: PropertyMutationEnvironment = toastEnv()
): Promise<PropertyDef | undefined> {
	const path = manager.workspacePath;
	if (!path) return undefined;
	const current = { path, workspaceId: manager.workspaceId, name: workspaceDisplayName(manager.schema?.name, path) };
	const choice = await modals.open<RelationCreationChoice | null>((await import('./RelationTargetSelector.svelte')).default, { current, known: manager.env.known?.list() ?? [] });
	if (!choice) return undefined;
	return createRelationProperty(manager, choice, env);
}

/** "Configure Rollup", then the Rollup with the dialog's name and configuration. */
export async function createRollupFromDialog(
	manager: WorkspaceManager,
	modals: ModalManager,
	env: PropertyMutationEnvironment = toastEnv()
): Promise<PropertyDef | undefined> {
	const dialog = (await import('../../rollup/RollupConfigurationSelector.svelte')).default;
	const choice = await modals.open<{ displayName: string; config: RollupConfig } | null>(dialog, {
		channel: manager.env.channel,
		properties: manager.properties
	});
	if (!choice) return undefined;
	return createProperty(manager, choice.displayName, 'rollup', choice.config as unknown as PropertyConfig, env);
}

/** The paired Property's name as the deletion dialog shows it; "paired Property" when it cannot be read. */
export async function readPairedPropertyName(manager: WorkspaceManager, property: PropertyDef): Promise<string> {
	const collection = property.config?.targetCollection;
	const id = property.config?.relationCounterpartPropertyId;
	const name = await loadPairedPropertyName(manager.env.channel, typeof collection === 'string' ? collection : null, typeof id === 'string' ? id : null);
	return name === UNAVAILABLE_PAIRED_PROPERTY ? 'paired Property' : name;
}

/** "Delete Two-way Relation": the side to keep, or nothing when cancelled. */
export async function chooseTwoWayRelationDeletion(manager: WorkspaceManager, property: PropertyDef, modals: ModalManager): Promise<KeepSide | undefined> {
	const pairedName = await readPairedPropertyName(manager, property);
	const dialog = (await import('./DeleteTwoWayRelationDialog.svelte')).default;
	const keep = await modals.open<'counterpart' | 'none' | null>(dialog, { name: property.displayName || property.name, pairedName });
	return keep ?? undefined;
}

const relationConfigurationItems = (manager: WorkspaceManager, property: PropertyDef, onClose: () => void): MenuItem[] => [
	mountedMenuItem('field-relation', 'Relation settings', RelationConfigurationEditor, {
		manager,
		propertyId: property.id,
		// The menu closes as the other folder's tab opens.
		onOpenWorkspaceProperty: (path: string, id: string) => {
			onClose();
			openRelationWorkspaceProperty(path, id);
		},
		onDialog: onClose
	})
];

const rollupConfigurationItems = (manager: WorkspaceManager, property: PropertyDef): MenuItem[] => [
	mountedMenuItem('field-rollup', 'Rollup settings', RollupConfigurationEditor, { manager, propertyId: property.id })
];

/** Fills the creation, field menu and deletion hooks, and tells the flows where things open. */
export function installRelationPropertyFlows(navigation: RelationNavigation = {}): void {
	Object.assign(relationNavigation, navigation);
	propertyCreationHooks.createRelation = (manager, modals) => createRelationFromDialog(manager, modals);
	propertyCreationHooks.createRollup = (manager, modals) => createRollupFromDialog(manager, modals);
	fieldMenuHooks.relationConfiguration = relationConfigurationItems;
	fieldMenuHooks.rollupConfiguration = rollupConfigurationItems;
	twoWayRelationDeletion.choose = chooseTwoWayRelationDeletion;
}
