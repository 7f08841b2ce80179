// Where the formula editor opens: Add Property, the field menu, Edit Property and a clicked result.
// The dialog, the parser and the graph library load on first use.
import { getModalManager, getToastManager, type ModalManager } from 'brenmoor-ui';
import type { PropertyDef } from '../model/workspace-fields';
import type { WorkspaceManager } from '../interface/workspace-manager.svelte';
import type { FormulaEditorSubmission } from './formula-save.logic';

/** Opens the editor on the property's formula, or on a new one; settles with the stored property, or nothing on cancel. */
export async function openFormulaEditor(
	manager: WorkspaceManager,
	property?: PropertyDef,
	modals: ModalManager = getModalManager()
): Promise<PropertyDef | undefined> {
	if (!manager.isInWorkspace) return undefined;
	try {
		const [{ default: FormulaEditorModal }, { persistFormulaSubmission }] = await Promise.all([
			import('./FormulaEditorModal.svelte'),
			import('./formula-save.logic')
		]);
		let stored: PropertyDef | undefined;
		const current = property ? (manager.getProperty(property.id) ?? property) : undefined;
		const submission = await modals.open<FormulaEditorSubmission>(
			FormulaEditorModal,
			{
				properties: manager.properties,
				property: current,
				persist: async (s: FormulaEditorSubmission) => (stored = await persistFormulaSubmission(manager, current, s))
			},
			{ closeOnBackdrop: false, closeOnEscape: false }
		);
		return submission ? stored : undefined;
	} catch (e) {
		getToastManager().error(`Could not open the formula editor: ${e instanceof Error ? e.message : String(e)}`);
		return undefined;
	}
}
