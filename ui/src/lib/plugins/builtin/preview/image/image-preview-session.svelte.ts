// One image session per file, shared by the File panel, the Gallery stage and the Page tab.
import type { PreviewSession, PreviewToolbarEditorState } from '$lib/plugins/types';
import { confirmDiscardUnsavedChanges } from '$lib/preview/preview-toolbar.logic';
import type { EditorTool } from './editor/image-save.logic';
import { PendingFirstTool, type EditTool } from './image-pending-edit.logic';

export interface ImageEditorControls {
	changeTool(tool: EditorTool): unknown;
	save(asCopy: boolean): unknown;
	cancel(): unknown;
	zoomIn(): void;
	zoomOut(): void;
	resetZoom(): void;
}

export interface ImageViewerState {
	currentTool: EditorTool;
	isDirty: boolean;
	saving: boolean;
	canEdit: boolean;
	zoomAtDefault: boolean;
	zoomAtMin: boolean;
	zoomAtMax: boolean;
}

export class ImagePreviewSession implements PreviewSession {
	currentTool = $state<EditorTool>('view');
	isDirty = $state(false);
	saving = $state(false);
	canEdit = $state(false);
	zoomAtDefault = $state(true);
	zoomAtMin = $state(false);
	zoomAtMax = $state(false);

	#pending = new PendingFirstTool();
	#controls: ImageEditorControls | undefined;
	readonly #confirmDiscard: (isDirty: boolean) => Promise<boolean>;

	constructor(confirmDiscard: (isDirty: boolean) => Promise<boolean> = (isDirty) => confirmDiscardUnsavedChanges(isDirty)) {
		this.#confirmDiscard = confirmDiscard;
	}

	readonly changeTool = (tool: EditorTool) => this.#controls?.changeTool(tool);
	readonly save = (asCopy = false) => this.#controls?.save(asCopy);
	readonly cancel = () => this.#controls?.cancel();
	readonly zoomIn = () => this.#controls?.zoomIn();
	readonly zoomOut = () => this.#controls?.zoomOut();
	readonly resetZoom = () => this.#controls?.resetZoom();

	get editor(): PreviewToolbarEditorState | undefined {
		if (this.currentTool === 'view') return undefined;
		return {
			isDirty: this.isDirty,
			saving: this.saving,
			onSave: () => this.save(false),
			// The edits live in the editor that closes with its tab: closing asks first, as leaving the tool does.
			onFinalize: async () => !this.saving && (await this.#confirmDiscard(this.isDirty)),
			onRevert: () => this.cancel(),
			revertLabel: 'Cancel',
			revertTitle: 'Cancel',
			revertRequiresDirty: false,
			showDirtyIndicator: false
		};
	}

	get pendingFirstTool(): EditTool | undefined {
		return this.#pending.value;
	}

	retainOnRelease(): boolean {
		return this.isDirty || this.saving;
	}

	// The edit is the editor's canvas and layers: taking the editor down would drop it.
	holdsViewer(): boolean {
		return this.isDirty || this.saving;
	}

	setPendingFirstTool(tool: EditTool = 'annotate'): void {
		this.#pending.set(tool);
	}

	consumePendingFirstTool(): EditTool | undefined {
		return this.#pending.consume();
	}

	update(state: Partial<ImageViewerState>): void {
		if (state.currentTool !== undefined) this.currentTool = state.currentTool;
		if (state.isDirty !== undefined) this.isDirty = state.isDirty;
		if (state.saving !== undefined) this.saving = state.saving;
		if (state.canEdit !== undefined) this.canEdit = state.canEdit;
		if (state.zoomAtDefault !== undefined) this.zoomAtDefault = state.zoomAtDefault;
		if (state.zoomAtMin !== undefined) this.zoomAtMin = state.zoomAtMin;
		if (state.zoomAtMax !== undefined) this.zoomAtMax = state.zoomAtMax;
	}

	bindControls(controls: ImageEditorControls): () => void {
		this.#controls = controls;
		return () => {
			if (this.#controls === controls) this.#controls = undefined;
		};
	}
}

export const createImagePreviewSession = () => new ImagePreviewSession();
