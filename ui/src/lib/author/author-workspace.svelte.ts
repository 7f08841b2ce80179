// One author window's state: the drafts of the catalogues, element picking and the saves.
import { getAuthorTutorialRecords } from '$lib/plugins/builtin/tutorials/load-tutorials';
import { addHelpSpotMarkup, addTourTargetMarkup, removeHelpSpotMarkup, removeTourTargetMarkup } from './author-markup';
import { AuthorSaveService, authorJson, messageOf, type AuthorInvoke } from './author-save';
import {
	AUTHOR_EVENTS,
	HELP_SPOTS_PATH,
	MAIN_WINDOW_LABEL,
	authorSlug,
	tutorialPath,
	type AuthorEditStep,
	type AuthorEditTutorial,
	type AuthorHelpSpotRecord,
	type AuthorPickMode,
	type AuthorSection,
	type AuthorSelectionPickPayload,
	type AuthorTutorialRecord
} from './author-types';

export const NO_MAIN_WINDOW = 'No main Quorex window is open. Open the main window before picking an element.';
export const SPOTS_ARRAY_REQUIRED = 'help-spots.json must contain a spots array';

export interface AuthorEnvironment {
	invoke: AuthorInvoke;
	/** `keepalive`: the call outlives the closing page. */
	emitTo(target: string, event: string, payload: unknown, options?: { keepalive?: boolean }): Promise<void>;
	listen<T>(event: string, handler: (payload: T) => void): Promise<() => void>;
	randomId?(): string;
	/** The compiled tutorial records (deep copies). */
	tutorials?(): AuthorTutorialRecord[];
}

type SpotContentPatch = Partial<AuthorHelpSpotRecord['content']>;

const withoutSourceLoc = <T extends { sourceLoc?: unknown }>({ sourceLoc: _loc, ...rest }: T) => rest;

function spotForFile(spot: AuthorHelpSpotRecord) {
	const { docSlug, ...content } = spot.content;
	const record = withoutSourceLoc(spot);
	return { ...record, content: docSlug?.trim() ? { ...content, docSlug: docSlug.trim() } : content };
}

const freeId = (base: string, taken: (id: string) => boolean) => {
	if (!taken(base)) return base;
	let n = 2;
	while (taken(`${base}-${n}`)) n++;
	return `${base}-${n}`;
};

export class AuthorWorkspace {
	readonly root: string;
	section = $state<AuthorSection>('help');
	saveError = $state('');
	saveMessage = $state('');
	spots = $state.raw<AuthorHelpSpotRecord[]>([]);
	selectedSpotId = $state<string | null>(null);
	tutorials = $state.raw<AuthorEditTutorial[]>([]);
	selectedTutorialId = $state<string | null>(null);
	armedSessionId = $state<string | null>(null);
	pendingPick = $state.raw<AuthorSelectionPickPayload | null>(null);
	/** The step of the selected tutorial that the armed pick targets. */
	waitingStepId = $state<string | null>(null);
	armCreatesSpot = $state(false);
	busy = $state(false);

	readonly selectedSpot = $derived(this.spots.find((s) => s.id === this.selectedSpotId) ?? null);
	readonly selectedTutorial = $derived(this.tutorials.find((t) => t.id === this.selectedTutorialId) ?? null);
	/** The one message line: the error in preference. */
	readonly messageLine = $derived(this.saveError || this.saveMessage);

	readonly #env: AuthorEnvironment;
	readonly #save: AuthorSaveService;
	#unlisten: (() => void)[] = [];
	/** Set when the catalogue file is malformed: saving it would overwrite what it holds. */
	#catalogueError: string | null = null;

	constructor(root: string, env: AuthorEnvironment) {
		this.root = root;
		this.#env = env;
		this.#save = new AuthorSaveService(env.invoke, root);
	}

	async init(): Promise<void> {
		try {
			const parsed = JSON.parse(await this.#save.read(HELP_SPOTS_PATH)) as { spots?: unknown };
			if (!Array.isArray(parsed?.spots)) {
				this.#catalogueError = SPOTS_ARRAY_REQUIRED;
				throw new Error(SPOTS_ARRAY_REQUIRED);
			}
			this.spots = parsed.spots as AuthorHelpSpotRecord[];
		} catch (error) {
			if (error instanceof SyntaxError) this.#catalogueError = `${HELP_SPOTS_PATH}: ${error.message}`;
			this.spots = [];
			this.saveError = messageOf(error);
		}
		this.tutorials = (this.#env.tutorials ?? getAuthorTutorialRecords)();
		this.selectedSpotId = this.spots[0]?.id ?? null;
		this.selectedTutorialId = this.tutorials[0]?.id ?? null;

		const paths = new Set<string>([HELP_SPOTS_PATH]);
		for (const s of this.spots) if (s.hostFile?.trim()) paths.add(s.hostFile);
		for (const t of this.tutorials) {
			paths.add(tutorialPath(t.id));
			for (const step of t.steps) if (step.hostFile?.trim()) paths.add(step.hostFile);
		}
		await Promise.all([...paths].filter((p) => !this.#save.hasSnapshot(p)).map((p) => this.#save.snapshot(p)));

		this.#unlisten = await Promise.all([
			this.#env.listen<AuthorSelectionPickPayload>(AUTHOR_EVENTS.picked, (p) => this.onPicked(p)),
			this.#env.listen<{ sessionId: string; message: string }>(AUTHOR_EVENTS.pickFailed, (p) => this.onPickFailed(p)),
			this.#env.listen<unknown>(AUTHOR_EVENTS.cancel, () => this.onCancel())
		]);
	}

	/** Disarms an armed pick and stops listening; the window is closing. */
	destroy(): void {
		void this.disarm({ keepalive: true });
		for (const stop of this.#unlisten) stop();
		this.#unlisten = [];
	}

	#fail(error: unknown): void {
		this.saveError = messageOf(error);
	}

	#say(message: string): void {
		this.saveError = '';
		this.saveMessage = message;
	}

	// Element picking

	async arm(mode: AuthorPickMode, options: { createSpot?: boolean; stepId?: string } = {}): Promise<void> {
		const open = await this.#env.invoke<boolean>('has_main_window_cmd').catch(() => false);
		if (open !== true) {
			this.saveError = NO_MAIN_WINDOW;
			return;
		}
		const sessionId = (this.#env.randomId ?? (() => crypto.randomUUID()))();
		this.armedSessionId = sessionId;
		this.armCreatesSpot = options.createSpot === true;
		this.waitingStepId = options.stepId ?? null;
		this.pendingPick = null;
		this.saveError = '';
		await this.#env.emitTo(MAIN_WINDOW_LABEL, AUTHOR_EVENTS.arm, { sessionId, mode }).catch((e) => this.#fail(e));
	}

	/** "+ Add spot". */
	addSpotByPick(): Promise<void> {
		return this.arm('help', { createSpot: true });
	}

	/** "Pick target on main window" for a step of the selected tutorial. */
	pickStepTarget(stepId: string): Promise<void> {
		return this.arm('tutorial', { stepId });
	}

	async disarm(options: { keepalive?: boolean } = {}): Promise<void> {
		if (this.armedSessionId === null) return;
		this.#clearSession();
		await this.#env.emitTo(MAIN_WINDOW_LABEL, AUTHOR_EVENTS.disarm, {}, options).catch(() => {});
	}

	#clearSession(): void {
		this.armedSessionId = null;
		this.armCreatesSpot = false;
		this.waitingStepId = null;
	}

	onPicked(pick: AuthorSelectionPickPayload): void {
		if (this.armedSessionId === null || pick.sessionId !== this.armedSessionId) return;
		const createSpot = this.armCreatesSpot;
		const stepId = this.waitingStepId;
		void this.disarm();
		if (pick.mode === 'help' && createSpot) this.createSpotFromPick(pick);
		else if (pick.mode === 'tutorial' && stepId !== null) this.applyPickToStep(pick, stepId);
		else this.pendingPick = pick;
	}

	onPickFailed(payload: { sessionId: string; message: string }): void {
		if (this.armedSessionId !== null && payload.sessionId === this.armedSessionId) this.saveError = payload.message;
	}

	onCancel(): void {
		this.#clearSession();
	}

	createSpotFromPick(pick: AuthorSelectionPickPayload): void {
		const id = pick.helpId || authorSlug(pick.textPreview) || authorSlug(pick.tagName) || authorSlug('help-spot');
		if (this.spots.some((s) => s.id === id)) {
			this.saveError = `Help spot id already exists: ${id}`;
			return;
		}
		const spot: AuthorHelpSpotRecord = {
			id,
			hostFile: pick.hostFileHint ?? '',
			content: { label: pick.textPreview || id, shortDescription: '', extendedDescription: '' }
		};
		if (pick.tourTargetId) spot.tourTargetId = pick.tourTargetId;
		if (pick.sourceLoc) spot.sourceLoc = pick.sourceLoc;
		this.spots = [...this.spots, spot];
		this.selectedSpotId = id;
		this.#say(`Created help spot draft "${id}". Edit copy, then Save help spots.`);
	}

	applyPickToStep(pick: AuthorSelectionPickPayload, stepId: string | null): void {
		const tutorial = this.selectedTutorial;
		if (!tutorial) return;
		const step = (stepId && tutorial.steps.find((s) => s.id === stepId)) || tutorial.steps.findLast((s) => s.surface === 'tour');
		if (!step || step.surface !== 'tour') return;
		const updated: AuthorEditStep = {
			...step,
			tourTargetId: pick.tourTargetId || authorSlug(pick.textPreview) || 'tour-target',
			hostFile: pick.hostFileHint || step.hostFile || ''
		};
		if (pick.sourceLoc) updated.sourceLoc = pick.sourceLoc;
		else delete updated.sourceLoc;
		this.#replaceTutorial({ ...tutorial, steps: tutorial.steps.map((s) => (s === step ? updated : s)) });
		this.#say(`Updated step "${step.id}" target. Save tutorial to write files.`);
	}

	// Editing

	selectSpot(id: string): void {
		this.selectedSpotId = id;
	}

	updateSpot(id: string, patch: Partial<Pick<AuthorHelpSpotRecord, 'hostFile'>>, content: SpotContentPatch = {}): void {
		this.spots = this.spots.map((s) => (s.id === id ? { ...s, ...patch, content: { ...s.content, ...content } } : s));
	}

	selectTutorial(id: string): void {
		this.selectedTutorialId = id;
	}

	#replaceTutorial(next: AuthorEditTutorial): void {
		this.tutorials = this.tutorials.map((t) => (t.id === next.id ? next : t));
	}

	updateTutorial(patch: Partial<Omit<AuthorEditTutorial, 'id' | 'steps'>>): void {
		const t = this.selectedTutorial;
		if (t) this.#replaceTutorial({ ...t, ...patch });
	}

	newTutorial(): void {
		const id = freeId('new-tutorial', (c) => this.tutorials.some((t) => t.id === c));
		const tutorial: AuthorEditTutorial = {
			id,
			title: 'New tutorial',
			description: '',
			icon: 'navigator',
			trigger: { kind: 'manual' },
			steps: [{ id: 'intro', surface: 'modal', title: 'Intro', description: '' }]
		};
		this.tutorials = [...this.tutorials, tutorial];
		this.selectedTutorialId = id;
		this.#say(`Created tutorial draft "${id}". Edit steps, then Save tutorial.`);
	}

	addStep(surface: 'tour' | 'modal'): void {
		const t = this.selectedTutorial;
		if (!t) return;
		const id = freeId(surface, (c) => t.steps.some((s) => s.id === c));
		this.#replaceTutorial({ ...t, steps: [...t.steps, { id, surface, title: 'New step', description: '' }] });
	}

	updateStep(index: number, patch: Partial<AuthorEditStep>): void {
		const t = this.selectedTutorial;
		if (!t || !t.steps[index]) return;
		this.#replaceTutorial({ ...t, steps: t.steps.map((s, i) => (i === index ? { ...s, ...patch } : s)) });
	}

	moveStep(index: number, delta: -1 | 1): void {
		const t = this.selectedTutorial;
		const to = index + delta;
		if (!t || index < 0 || index >= t.steps.length || to < 0 || to >= t.steps.length) return;
		const steps = [...t.steps];
		[steps[index], steps[to]] = [steps[to], steps[index]];
		this.#replaceTutorial({ ...t, steps });
	}

	removeStep(index: number): void {
		const t = this.selectedTutorial;
		if (t) this.#replaceTutorial({ ...t, steps: t.steps.filter((_, i) => i !== index) });
	}

	// Saving: each stops at its first failure, which shows; the drafts stay.

	async #run(work: () => Promise<string>): Promise<void> {
		this.busy = true;
		try {
			this.#say(await work());
		} catch (error) {
			this.#fail(error);
		} finally {
			this.busy = false;
		}
	}

	#catalogueText(spots: readonly AuthorHelpSpotRecord[]): string {
		if (this.#catalogueError) throw new Error(this.#catalogueError);
		return authorJson({ spots: spots.map(spotForFile) });
	}

	async #rewrite(relative: string, edit: (text: string) => string): Promise<void> {
		const text = await this.#save.read(relative);
		await this.#save.write(relative, edit(text));
	}

	saveHelpSpots(): Promise<void> {
		return this.#run(async () => {
			const selected = this.selectedSpot;
			if (selected && !selected.hostFile.trim()) throw new Error('Host file is required before saving a help spot.');
			const spots = this.spots;
			await this.#save.write(HELP_SPOTS_PATH, this.#catalogueText(spots));
			const hosts = [...new Set(spots.map((s) => s.hostFile.trim()).filter(Boolean))];
			for (const host of hosts) {
				const own = spots.filter((s) => s.hostFile.trim() === host);
				await this.#rewrite(host, (text) => own.reduce((t, s) => addHelpSpotMarkup(t, { ...s, hostFile: host }), text));
			}
			return 'Help spots saved. Reload the main Quorex window to see changes.';
		});
	}

	deleteSpot(): Promise<void> {
		return this.#run(async () => {
			const spot = this.selectedSpot;
			if (!spot) return this.saveMessage;
			const remaining = this.spots.filter((s) => s.id !== spot.id);
			await this.#save.write(HELP_SPOTS_PATH, this.#catalogueText(remaining));
			if (spot.hostFile.trim()) await this.#rewrite(spot.hostFile.trim(), (text) => removeHelpSpotMarkup(text, spot.id));
			this.spots = remaining;
			this.selectedSpotId = remaining[0]?.id ?? null;
			return `Deleted help spot "${spot.id}". Reload the main window.`;
		});
	}

	saveTutorial(): Promise<void> {
		return this.#run(async () => {
			const t = this.selectedTutorial;
			if (!t) return this.saveMessage;
			await this.#save.write(tutorialPath(t.id), authorJson({ ...t, steps: t.steps.map(withoutSourceLoc) }));
			for (const step of t.steps) {
				const host = step.hostFile?.trim();
				if (!step.tourTargetId || !host) continue;
				await this.#rewrite(host, (text) => addTourTargetMarkup(text, { id: step.tourTargetId!, sourceLoc: step.sourceLoc }));
			}
			return 'Tutorial saved. Reload the main Quorex window to see changes.';
		});
	}

	deleteTutorial(): Promise<void> {
		return this.#run(async () => {
			const t = this.selectedTutorial;
			if (!t) return this.saveMessage;
			for (const step of t.steps) {
				const host = step.hostFile?.trim();
				if (step.tourTargetId && host) await this.#rewrite(host, (text) => removeTourTargetMarkup(text, step.tourTargetId!));
			}
			await this.#save.remove(tutorialPath(t.id));
			this.tutorials = this.tutorials.filter((x) => x.id !== t.id);
			this.selectedTutorialId = this.tutorials[0]?.id ?? null;
			return `Deleted tutorial "${t.id}". Reload the main window.`;
		});
	}

	reloadMainWindow(): Promise<void> {
		return this.#env.invoke<void>('reload_main_window_cmd').catch((e) => this.#fail(e));
	}
}
