// What the rest of the interface may use of the assistant.

export { AssistantCards, type CardsProps } from "./AssistantCards";
export {
  type Assistant,
  assistantRequest,
  currentAssistant,
  externalAiAllowed,
  offlineAssistant,
  serviceAssistant,
} from "./client";
