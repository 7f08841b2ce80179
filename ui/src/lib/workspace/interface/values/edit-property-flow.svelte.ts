// "Edit Property": one value set on many selected files from the context menu. The submenu lists
// the workspace's properties; the value popover starts from the value all targets share and
// writes each edit to every target, reporting failures once.
import { holdKeysForField, type MenuItem } from 'brenmoor-ui';
import { propertyLabel, type PropertyDef, type PropertyValue, type RelationTarget } from '../../model/workspace-fields';
import { leafName } from '../cell-keys';
import type { WorkspaceManager } from '../workspace-manager.svelte';
import { editPropertyOpen } from './edit-property-open.svelte';
import { bulkFailureMessage, editorOpensOnSearch, eligibleEditPropertyTargets, seedPropertyValue, type EditTargetEntry } from './value-rules';

type WorkspaceMutations = typeof import('../workspace-mutations');

export const EDIT_PROPERTY_MENU_ID = 'core.workspace.editProperty';

export interface EditPropertyPane {
	readonly workspaceManager: WorkspaceManager;
	toastError(message: string): void;
	/** The pane's explorer preferences, which say how relation targets' names show. */
	preferences?(): { show_file_extensions?: boolean };
}

export interface EditPropertyAnchor {
	x: number;
	y: number;
}

export interface EditPropertySession {
	pane: EditPropertyPane;
	property: PropertyDef;
	targets: EditPropertyTarget[];
	anchor: EditPropertyAnchor;
	value: PropertyValue;
	writing: boolean;
}

/** Where the Rollup editor opens; filled by the module that owns it. */
export interface DerivedPropertyEditors {
	openRollupEditor?(pane: EditPropertyPane, property: PropertyDef, anchor: EditPropertyAnchor): void;
}

/** A target and the member it was when the popover opened, which it stays when renamed or moved. */
export type EditPropertyTarget = EditTargetEntry & { member?: string };

const memberOf = (manager: WorkspaceManager, target: EditPropertyTarget) => target.member ?? manager.record?.memberIdAt(target.path);

const storedValues = (manager: WorkspaceManager, property: PropertyDef, targets: readonly EditPropertyTarget[]) =>
	targets.map((t) => {
		const member = memberOf(manager, t);
		return member === undefined ? undefined : manager.getPropertyValueByFileId(member, property.id);
	});

/** The target where its member is now. */
function targetNow(manager: WorkspaceManager, target: EditPropertyTarget): EditTargetEntry {
	const member = memberOf(manager, target);
	const path = member === undefined ? undefined : manager.pathForFileId(member);
	return path ? { ...target, path, name: leafName(path) } : target;
}

export class EditPropertyFlow {
	get session(): EditPropertySession | null {
		return editPropertyOpen.session;
	}

	set session(session: EditPropertySession | null) {
		editPropertyOpen.session = session;
	}

	derived: DerivedPropertyEditors = {};

	openValueEditor(pane: EditPropertyPane, property: PropertyDef, entries: EditTargetEntry[], anchor: EditPropertyAnchor): void {
		const manager = pane.workspaceManager;
		const targets = entries.map((t) => ({ ...t, member: manager.fileIdForPath(t.path) }));
		const value = seedPropertyValue(property, storedValues(manager, property, targets));
		// The popover's editor loads on first use: its search field takes the keys typed meanwhile.
		if (editorOpensOnSearch(property.type)) holdKeysForField();
		this.session = { pane, property, targets, anchor, value, writing: false };
	}

	openRelationEditor(pane: EditPropertyPane, property: PropertyDef, targets: EditTargetEntry[], anchor: EditPropertyAnchor): void {
		this.openValueEditor(pane, property, targets, anchor);
	}

	openRollupEditor(pane: EditPropertyPane, property: PropertyDef, anchor: EditPropertyAnchor): void {
		this.close();
		this.derived.openRollupEditor?.(pane, property, anchor);
	}

	openFormulaEditor(pane: EditPropertyPane, property: PropertyDef, _anchor: EditPropertyAnchor): void {
		this.close();
		void import('../../formula/formula-editor-entry').then((m) => m.openFormulaEditor(pane.workspaceManager, property));
	}

	/** Writes the value to every target one after another; failures are reported once. */
	applyValueReplace(value: PropertyValue): Promise<void> {
		return this.#replace(value, (mutations, manager, session, target) =>
			mutations.setPropertyValue(manager, target.path, target.name, session.property.id, value)
		);
	}

	applyRelationsReplace(targets: RelationTarget[]): Promise<void> {
		return this.#replace({ relations: targets }, (mutations, manager, session, target) =>
			mutations.setFileRelations(manager, target.path, target.name, session.property.id, targets)
		);
	}

	close(): void {
		this.session = null;
	}

	async #replace(
		value: PropertyValue,
		write: (mutations: WorkspaceMutations, manager: WorkspaceManager, session: EditPropertySession, target: EditTargetEntry) => Promise<boolean>
	): Promise<void> {
		const session = this.session;
		if (!session || session.writing) return;
		session.value = value;
		session.writing = true;
		const manager = session.pane.workspaceManager;
		const failed: string[] = [];
		// The writes' code loads with the first one.
		const mutations = await import('../workspace-mutations').catch((err: unknown) => {
			console.error('Code the window needs could not load', err);
			return null;
		});
		for (const target of session.targets) {
			const now = targetNow(manager, target);
			if (!mutations || !(await write(mutations, manager, session, now))) failed.push(now.path);
		}
		session.writing = false;
		if (failed.length > 0) session.pane.toastError(bulkFailureMessage(propertyLabel(session.property), failed));
		if (this.session === session) session.value = seedPropertyValue(session.property, storedValues(manager, session.property, session.targets));
	}
}

export const editPropertyFlow = new EditPropertyFlow();

const bySortOrder = (a: PropertyDef, b: PropertyDef) => (a.sortOrder ?? 0) - (b.sortOrder ?? 0);

/** The "Edit Property" submenu for the selection, or nothing when the pane or selection offers none. */
export function buildEditPropertySubmenu(
	pane: EditPropertyPane,
	selectedFiles: readonly EditTargetEntry[],
	anchor: EditPropertyAnchor,
	flow: EditPropertyFlow = editPropertyFlow
): MenuItem | null {
	const manager = pane.workspaceManager;
	if (!manager.isInWorkspace) return null;
	const properties = [...manager.properties].sort(bySortOrder);
	const targets = eligibleEditPropertyTargets(selectedFiles, (path) => manager.fileIdForPath(path));
	if (properties.length === 0 || targets.length === 0) return null;
	return {
		type: 'submenu',
		id: EDIT_PROPERTY_MENU_ID,
		label: 'Edit Property',
		items: properties.map((property) => ({
			type: 'action',
			id: `${EDIT_PROPERTY_MENU_ID}.${property.id}`,
			label: propertyLabel(property),
			icon: property.icon ?? undefined,
			action: () => {
				if (property.type === 'formula') flow.openFormulaEditor(pane, property, anchor);
				else if (property.type === 'rollup') flow.openRollupEditor(pane, property, anchor);
				else if (property.type === 'relation') flow.openRelationEditor(pane, property, targets, anchor);
				else flow.openValueEditor(pane, property, targets, anchor);
			}
		}))
	};
}
