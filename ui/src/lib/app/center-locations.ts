// Opening things in the center: page tabs for files, and folders asked for from outside.
import { getLeafName, normalizeForCompare } from 'brenmoor-ui';
import type { CenterOperations, CenterTabOutcome, PaneContext, TabContext } from '$lib/layout';
import { supportsPageTab, type PreviewRegistry } from '$lib/plugins';
import { previewSessionRegistry } from '$lib/preview/preview-session-registry';
import type { CenterOpener } from './core.svelte';
import { HELP_MODULE, buildHelpTabStateForOpen, normalizeHelpTabState, withHelpDocSet, withHelpSlug, type DocSet } from './help-tab';
import { isStablePageTabState, pageTabStateKey } from '$lib/plugins/builtin/page-tab/page-tab-state';
import { relocatePath } from '$lib/core/relocate-path';
import { findMember, memberFields, type MemberFields, type WorkspaceMember, type WorkspaceMembers } from './workspace-members';

export const PAGE_TAB_MODULE = 'quorex.module.page-tab';

export interface PageTabState {
	subjectPath: string;
	workspaceId?: string;
	workspaceRootPath?: string;
	fileId?: string;
	subjectIsDir?: boolean;
	contentMode?: 'file' | 'page';
	previewProviderId?: string;
	originatingPaneId?: string;
	focusEditor?: boolean;
}

export type Disposition = 'current' | 'new-tab';

/** A Workspace Folder whose members page tabs opened by path may belong to. */
export interface PromotableWorkspace {
	workspaceId?: string | null;
	rootPath?: string | null;
	/** Its members; read from the core when absent. */
	files?: readonly WorkspaceMember[];
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null;

export function isPageTabState(state: unknown): state is PageTabState {
	return isObject(state) && typeof state.subjectPath === 'string' && state.subjectPath !== '';
}

export { relocatePath } from '$lib/core/relocate-path';

const samePath = (a: string, b: string) => normalizeForCompare(a) === normalizeForCompare(b);

/** What a page tab asks before it leaves its preview provider. */
export interface ProviderFinalizer {
	finalizeProviderPath(providerId: string, path: string): Promise<boolean>;
}

export class CenterLocations implements CenterOpener {
	#ops: CenterOperations;
	#previews: PreviewRegistry;
	#workspaces: WorkspaceMembers | undefined;
	#sessions: ProviderFinalizer;

	constructor(
		ops: CenterOperations,
		previews: PreviewRegistry,
		workspaces?: WorkspaceMembers,
		sessions: ProviderFinalizer = previewSessionRegistry
	) {
		this.#ops = ops;
		this.#previews = previews;
		this.#workspaces = workspaces;
		this.#sessions = sessions;
	}

	// Pane accessors

	findExplorerPaneById(paneId: string): PaneContext | undefined {
		if (!paneId) return undefined;
		return this.#ops.tabsArray.find((t) => t.pane?.id === paneId)?.pane;
	}

	get fileExplorerTabs(): TabContext[] {
		return this.#ops.tabsArray.filter((t) => t.isFileExplorer);
	}

	get navigation() {
		return this.#activePane('navigation').navigation;
	}

	get view() {
		return this.#activePane('view').view;
	}

	#activePane(what: string): PaneContext {
		const pane = this.#ops.activeExplorerPane;
		if (!pane) throw new Error(`No active pane - ${what} accessed before initialization`);
		return pane;
	}

	// Module tabs

	/** Opens a module's centre tab through the router, in the tab group of the given explorer pane when it has one. */
	async openModuleTab(
		moduleType: string,
		state: unknown,
		options: { sourcePaneId?: string } = {}
	): Promise<{ status: CenterTabOutcome; moduleInstanceId: string | null }> {
		const sourceGroupId = options.sourcePaneId ? this.#ops.center.groupForExplorerPane(options.sourcePaneId)?.id : undefined;
		let status: CenterTabOutcome = 'created';
		const tab = await this.#ops.centerTabs.open(moduleType, state, { sourceGroupId, onOutcome: (outcome) => (status = outcome) });
		return { status, moduleInstanceId: tab.moduleInstance?.id ?? null };
	}

	// Page tabs

	pageTabs(): TabContext[] {
		return this.#ops.tabsArray.filter(
			(t) => t.moduleInstance !== undefined && t.moduleInstance.type.endsWith('page-tab') && isPageTabState(t.moduleInstance.state)
		);
	}

	openFilePaths(): string[] {
		return this.pageTabs().map((t) => (t.moduleInstance!.state as PageTabState).subjectPath);
	}

	async openFileTab(
		path: string,
		options: { originatingPaneId?: string; previewProviderId?: string; focusEditor?: boolean; skipReplacement?: boolean } = {}
	): Promise<TabContext> {
		const member = await this.#findWorkspaceMember(path);
		const pane = options.originatingPaneId ? this.findExplorerPaneById(options.originatingPaneId) : this.#ops.activeExplorerPane;
		const provider = await this.#chooseProvider(path, false, options.previewProviderId);
		const state: PageTabState = { ...member, subjectPath: path, contentMode: 'file' };
		if (provider) state.previewProviderId = provider;
		if (pane) state.originatingPaneId = pane.id;
		if (options.focusEditor) state.focusEditor = true;
		const group = pane ? this.#ops.center.groupForExplorerPane(pane.id)?.id : undefined;
		return this.#openPageTabState(state, group, options.skipReplacement);
	}

	async openPageTab(options: PageTabState & { skipReplacement?: boolean }): Promise<TabContext> {
		const { skipReplacement, ...rest } = options;
		const state: PageTabState = { contentMode: 'page', ...rest };
		const group = state.originatingPaneId
			? this.#ops.center.groupForExplorerPane(state.originatingPaneId)?.id
			: undefined;
		return this.#openPageTabState(state, group, skipReplacement);
	}

	openFileNotePageTab(options: PageTabState & { skipReplacement?: boolean }): Promise<TabContext> {
		return this.openPageTab({ ...options, contentMode: 'page' });
	}

	/** The state of the active center tab when it is a Page tab. */
	activePageTabState(): PageTabState | undefined {
		const tab = this.#ops.activeTab;
		const state = tab?.moduleInstance?.type.endsWith('page-tab') ? tab.moduleInstance.state : undefined;
		return isPageTabState(state) ? state : undefined;
	}

	/** Whether a presented centre tab is a page tab showing `path` in file mode. */
	presentsFileInPageTab(path: string): boolean {
		return this.#ops.center.presentedTabs.some((tab) => {
			const state = tab.moduleInstance?.type.endsWith('page-tab') ? tab.moduleInstance.state : undefined;
			return isPageTabState(state) && state.contentMode !== 'page' && samePath(state.subjectPath, path);
		});
	}

	updatePageTabState(instanceId: string, patch: Partial<PageTabState>): void {
		const tab = this.pageTabs().find((t) => t.moduleInstance!.id === instanceId);
		if (!tab) return;
		tab.updateModuleState({ ...(tab.moduleInstance!.state as PageTabState), ...patch });
		this.#ops.scheduleLayoutSave();
	}

	clearPageTabFocusEditor(instanceId: string): void {
		const tab = this.pageTabs().find((t) => t.moduleInstance!.id === instanceId);
		const state = tab?.moduleInstance!.state as PageTabState | undefined;
		if (!tab || !state?.focusEditor) return;
		const { focusEditor: _, ...rest } = state;
		tab.updateModuleState(rest);
		this.#ops.scheduleLayoutSave();
	}

	relocatePageTabPaths(oldPath: string, newPath: string): void {
		let changed = false;
		for (const tab of this.pageTabs()) {
			const state = tab.moduleInstance!.state as PageTabState;
			const subjectPath = relocatePath(state.subjectPath, oldPath, newPath);
			const root = state.workspaceRootPath && relocatePath(state.workspaceRootPath, oldPath, newPath);
			if (subjectPath === state.subjectPath && root === state.workspaceRootPath) continue;
			tab.updateModuleState({ ...state, subjectPath, ...(root ? { workspaceRootPath: root } : {}) });
			changed = true;
		}
		if (changed) this.#ops.scheduleLayoutSave();
	}

	/** Ties page tabs opened by path to the members of a Workspace Folder, after it was reconciled. */
	async promotePageTabsForWorkspace(workspace: PromotableWorkspace): Promise<void> {
		const { workspaceId, rootPath } = workspace;
		if (!workspaceId || !rootPath) return;
		const files = workspace.files ?? (await this.#workspaces?.members(rootPath));
		if (!files) return;
		let changed = false;
		for (const tab of this.pageTabs()) {
			const state = tab.moduleInstance!.state as PageTabState;
			const member = findMember(files, state.subjectPath);
			if (!member) continue;
			const fields = { workspaceId, workspaceRootPath: rootPath, fileId: member.id, subjectIsDir: member.isDir };
			if (
				state.workspaceId === fields.workspaceId &&
				state.workspaceRootPath === fields.workspaceRootPath &&
				state.fileId === fields.fileId &&
				state.subjectIsDir === fields.subjectIsDir
			) {
				continue;
			}
			tab.updateModuleState({ ...state, ...fields });
			changed = true;
		}
		if (changed) this.#ops.scheduleLayoutSave();
	}

	/** The member with that path in the first Explorer pane's Workspace Folder that holds it. */
	async #findWorkspaceMember(path: string): Promise<MemberFields | undefined> {
		if (!this.#workspaces) return undefined;
		const asked = new Set<string>();
		for (const tab of this.#ops.tabsArray) {
			const folder = tab.pane?.currentPath;
			if (!folder || asked.has(normalizeForCompare(folder))) continue;
			asked.add(normalizeForCompare(folder));
			const workspace = await this.#workspaces.workspaceAt(folder);
			const member = workspace && findMember(workspace.files, path);
			if (workspace && member) return memberFields(workspace, member);
		}
		return undefined;
	}

	async #openPageTabState(state: PageTabState, sourceGroupId: string | undefined, skipReplacement?: boolean): Promise<TabContext> {
		const key = pageTabStateKey(state);
		// A tab opened by path takes on the member's identity once its folder became a Workspace Folder.
		const existing =
			this.pageTabs().find((t) => pageTabStateKey(t.moduleInstance!.state) === key) ??
			(isStablePageTabState(state)
				? this.pageTabs().find((t) => {
						const current = t.moduleInstance!.state;
						return !isStablePageTabState(current) && samePath((current as PageTabState).subjectPath, state.subjectPath);
					})
				: undefined);
		const update = async (tab: TabContext) => {
			const current = tab.moduleInstance!.state as PageTabState;
			const next = { ...current, ...state };
			// A tab changes provider only once the old one let go of its edits.
			const from = current.previewProviderId;
			if (from && next.previewProviderId !== from && !(await this.#sessions.finalizeProviderPath(from, current.subjectPath)))
				next.previewProviderId = from;
			tab.updateModuleState(next);
		};
		if (existing) {
			await update(existing);
			this.#ops.switchToTab(existing.id);
			this.#ops.scheduleLayoutSave();
			return existing;
		}
		if (!state.previewProviderId) {
			const provider = await this.#chooseProvider(state.subjectPath, state.subjectIsDir === true);
			if (provider) state = { ...state, previewProviderId: provider };
		}
		return this.#ops.centerTabs.open(PAGE_TAB_MODULE, state, { sourceGroupId, skipReplacement, onIdentityHit: update });
	}

	/** The built-in previews may still be loading: the choice waits for them. */
	async #chooseProvider(path: string, isDir: boolean, requested?: string): Promise<string | undefined> {
		await this.#previews.ready();
		const entry = { name: getLeafName(path), path, is_file: !isDir, is_dir: isDir, is_workspace: false, size: 0, exif_data: null };
		if (requested) {
			const provider = this.#previews.getProvider(requested);
			if (provider && supportsPageTab(provider) && this.#previews.providerCanHandleFile(provider, entry)) {
				return provider.id;
			}
		}
		return this.#previews.getPageTabProviderForFile(entry)?.id;
	}

	// Help tab

	#helpTab(): TabContext | undefined {
		return this.#ops.tabsArray.find((t) => t.moduleInstance !== undefined && /(^|\.)help$/.test(t.moduleInstance.type));
	}

	#activeHelpTab(): TabContext | undefined {
		const help = this.#helpTab();
		return help && this.#ops.activeTab === help ? help : undefined;
	}

	async openHelpTab(slug?: string): Promise<TabContext> {
		const existing = this.#helpTab();
		const state = buildHelpTabStateForOpen(existing?.moduleInstance?.state, slug);
		return this.#ops.centerTabs.open(HELP_MODULE, state, {
			onIdentityHit: (tab) => tab.updateModuleState(buildHelpTabStateForOpen(tab.moduleInstance?.state, slug))
		});
	}

	async setHelpTabSlug(slug: string): Promise<void> {
		const help = this.#activeHelpTab();
		if (!help) {
			await this.openHelpTab(slug);
			return;
		}
		help.updateModuleState(withHelpSlug(normalizeHelpTabState(help.moduleInstance!.state), slug));
		this.#ops.scheduleLayoutSave();
	}

	async setHelpDocSet(set: DocSet): Promise<void> {
		let help = this.#activeHelpTab();
		if (help) {
			const state = normalizeHelpTabState(help.moduleInstance!.state);
			if (state.docSet === set) return;
		} else {
			help = await this.openHelpTab();
			if (set !== 'developer') return;
		}
		help.updateModuleState(withHelpDocSet(normalizeHelpTabState(help.moduleInstance!.state), set));
		this.#ops.scheduleLayoutSave();
	}

	// External locations

	async openExternalLocation(path: string, options: { disposition?: Disposition } = {}): Promise<TabContext> {
		if (options.disposition !== 'new-tab') {
			const atPath = this.#existingExplorerAt(path);
			if (atPath) {
				this.#ops.switchToTab(atPath.id);
				return atPath;
			}
			const reusable = this.#reusableExplorer();
			if (reusable) {
				this.#ops.switchToTab(reusable.id);
				await reusable.pane!.navigation.navigateTo(path);
				return reusable;
			}
		}
		return this.#ops.createTab(path);
	}

	async openFolderTab(path: string): Promise<TabContext> {
		const atPath = this.#existingExplorerAt(path);
		if (atPath) {
			this.#ops.switchToTab(atPath.id);
			return atPath;
		}
		return this.#ops.createTab(path);
	}

	resolveReplaceableExplorerInActiveGroup(options: { disposition?: Disposition; createPath?: string } = {}): TabContext {
		const reusable = options.disposition === 'new-tab' ? undefined : this.#reusableExplorer();
		if (reusable) {
			this.#ops.switchToTab(reusable.id);
			return reusable;
		}
		return this.#ops.createTab(options.createPath);
	}

	async navigateActivePane(path: string): Promise<void> {
		await this.#ops.activeExplorerPane?.navigation.navigateTo(path);
	}

	#activeGroupTabIds(): Set<string> {
		return new Set(this.#ops.center.activeGroup.tabIds);
	}

	/** The latest-activated of the candidates, else the first found. */
	#latest(candidates: TabContext[]): TabContext | undefined {
		const order = this.#ops.center.explorerRecencyOldestFirst;
		let best: TabContext | undefined;
		let bestAt = -1;
		for (const tab of candidates) {
			const at = order.indexOf(tab.id);
			if (at > bestAt) {
				best = tab;
				bestAt = at;
			}
		}
		return best ?? candidates[0];
	}

	#existingExplorerAt(path: string): TabContext | undefined {
		const matches = this.fileExplorerTabs.filter((t) => t.pane && samePath(t.pane.currentPath, path));
		const inGroup = this.#activeGroupTabIds();
		const local = matches.filter((t) => inGroup.has(t.id));
		return this.#latest(local.length > 0 ? local : matches);
	}

	#reusableExplorer(): TabContext | undefined {
		const inGroup = this.#activeGroupTabIds();
		return this.#latest(this.fileExplorerTabs.filter((t) => inGroup.has(t.id) && !t.pinned && t.pane));
	}
}
