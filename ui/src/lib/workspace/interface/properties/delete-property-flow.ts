// Deleting a property: refused while Rollups or Formulas depend on it, two-way Relations ask which side stays.
import type { ModalManager } from 'brenmoor-ui';
import type { PropertyDef } from '../../model/workspace-fields';
import type { WorkspaceManager } from '../workspace-manager.svelte';
import { changeTwoWayRelation, deleteProperty } from '../workspace-mutations';

const nameOf = (p: PropertyDef) => p.displayName || p.name;
const formulaDependencies = (p: PropertyDef) => (p.type === 'formula' ? (p.config?.formula?.dependencies ?? []) : []);

/** The Rollups using the property as Relation or source, and every Formula reading it or such a Rollup. */
export function collectPropertyDeletionDependents(properties: readonly PropertyDef[], propertyId: string): PropertyDef[] {
	const rollups = properties.filter(
		(p) => p.id !== propertyId && p.type === 'rollup' && (p.config?.rollupRelationPropertyId === propertyId || p.config?.rollupSourcePropertyId === propertyId)
	);
	const reached = new Set([propertyId, ...rollups.map((r) => r.id)]);
	const formulas = properties.filter((p) => p.id !== propertyId && formulaDependencies(p).some((d) => reached.has(d)));
	return [...rollups, ...formulas];
}

export const propertyInUseMessage = (dependents: readonly PropertyDef[]) =>
	`Delete or reassign these dependent Properties first: ${dependents.map(nameOf).join(', ')}.`;

/** Hook: the "Delete Two-way Relation" dialog; answers the side to keep, or nothing when cancelled. */
export const twoWayRelationDeletion: {
	choose?(workspace: WorkspaceManager, property: PropertyDef, modals: ModalManager): Promise<'this' | 'counterpart' | 'none' | undefined>;
} = {};

const isTwoWay = (p: PropertyDef) => p.type === 'relation' && p.config?.relationDirection === 'two-way';

/** Runs the deletion dialogs; answers whether the property was removed. */
export async function openDeletePropertyFlow(workspace: WorkspaceManager, property: PropertyDef, modals: ModalManager): Promise<boolean> {
	const dependents = collectPropertyDeletionDependents(workspace.properties, property.id);
	if (dependents.length > 0) {
		await modals.alert({ title: 'Property is in use', message: propertyInUseMessage(dependents), confirmLabel: 'OK' });
		return false;
	}
	if (isTwoWay(property) && twoWayRelationDeletion.choose) {
		const keep = await twoWayRelationDeletion.choose(workspace, property, modals);
		return keep ? changeTwoWayRelation(workspace, property.id, keep) : false;
	}
	const confirmed = await modals.confirm({ title: 'Delete Property', message: 'Delete this property? All values will be removed.', confirmLabel: 'Delete', danger: true });
	return confirmed ? deleteProperty(workspace, property.id) : false;
}
