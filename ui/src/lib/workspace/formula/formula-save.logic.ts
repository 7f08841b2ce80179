// The formula editor's persist: an update of an existing Formula (planned and retyped by the workspace
// interface) or the creation of a new one; a failure carries the message the dialog shows.
import type { PropertyConfig, PropertyDef } from '../model/workspace-fields';
import { formulaPersistenceErrorMessage } from '../model/formula-services';
import type { WorkspaceManager } from '../interface/workspace-manager.svelte';
import { createProperty, updateProperty } from '../interface/workspace-mutations';

export { formulaPersistenceErrorMessage };

/** What the editor hands over: the configuration with its new formula, and a name for a new property. */
export interface FormulaEditorSubmission {
	config: PropertyConfig;
	displayName?: string;
}

export async function persistFormulaSubmission(
	manager: WorkspaceManager,
	property: PropertyDef | undefined,
	submission: FormulaEditorSubmission
): Promise<PropertyDef> {
	if (property) {
		const current = manager.getProperty(property.id) ?? property;
		const ok = await updateProperty(manager, property.id, { config: { ...(current.config ?? {}), ...submission.config } });
		if (!ok) throw new Error(manager.lastPropertyMutationError || 'Could not update the Formula property.');
		return manager.getProperty(property.id) ?? current;
	}
	const created = await createProperty(manager, submission.displayName ?? 'Formula', 'formula', submission.config);
	if (!created) throw new Error(manager.lastPropertyMutationError || 'Could not create the Formula property.');
	return created;
}
