// Error texts: nine tables of one text per code 0 to 129. Codes without a
// text of their own get the filler " <word> (<code>)".
#include "errtexts.h"

#include <cstdio>
#include <cstring>

namespace ze {
namespace {

struct Row {
    unsigned code;
    const char *text;
};

const Row kEnglish[] = {
    {0, "No error occurred (0)."},
    {1, "An invalid handle was specified (1)."},
    {2, "No more handles are available (2)."},
    {3, "The specified port is invalid (3)."},
    {4, "The specified parameter is invalid (4)."},
    {5, "The data area passed to the Selvane driver is too small (5)."},
    {6, "A function of the Selvane driver is locked by another driver call (6)."},
    {7, "The accessed Tokkel is not ready (timeout) (7)."},
    {8, "No Tokkel is connected at the specified port (8)."},
    {9, "A not existing Selvane API function is called (9)."},
    {11, "The specified option is not supported by the called Selvane driver function (11)."},
    {12, "There is not enough memory available in Selvane driver (12)."},
    {13, "The used Tokkel has an invalid version (13)."},
    {14, "A Selvane driver function is called in a non-supported level (14)."},
    {15, "An error occurred in the Tokkel data communication (CRC) (15)."},
    {18, "A Tokkel with the specified Serial Number was not found (18)."},
    {20, "The specified Tokkel entry is invalid (20)."},
    {28, "Error in addressing the Extended Memory (28)."},
    {29, "The specified Extended Memory Page is not available (29)."},
    {32, "An accessed Tokkel port is already used by another process (32)."},
    {36, "A specified parameter points to an invalid address (36)."},
    {37, "The specified command code is not supported (37)."},
    {38, "The specified Selvane subsystem is not available (38)."},
    {39, "The specified data is too large for a local operation (39)."},
    {41, "An identification of the user is not stored in the Selvane profile (41)."},
    {64, "The specified Selvane driver action has not completed yet (64)."},
    {65, "The specified Selvane driver action is undefined (65)."},
    {66, "There are too many Selvane driver actions (66)."},
    {67, "The Selvane subsystem is waiting for terminating a concurrent action (67)."},
    {96, "The Selvane network system is not available (96)."},
    {97, "A Selvane network communication was stopped with a sending fault (97)."},
    {98, "A Selvane network communication was stopped with a receiving fault (98)."},
    {99, "The Selvane network is not ready (99)."},
    {100, "The Selvane network system is busy (100)."},
    {101, "The Selvane network is corrupt (101)."},
    {102, "The user maximum of the Selvane network is reached (102)."},
    {103, "The current user was cancelled in the Selvane network (103)."},
    {104, "The specified data is too large for a Selvane network transfer (104)."},
    {105, "The specified server was not found in the Selvane network (105)."},
    {128, "The Selvane kernel driver is not available (128)."},
    {129, "An error occurred in the communication with the Selvane kernel driver (129)."},
};

const Row kPortuguese[] = {
    {0, "Não foi encontrado nenhum erro (0)."},
    {1, "Foi especificado um handle inválido (1)."},
    {2, "Não há mais handles disponíveis (2)."},
    {3, "A porta especificada é inválida (3)."},
    {4, "O parâmetro especificado é inválido (4)."},
    {5, "A área de dados passada ao driver Selvane é pequena demais (5)."},
    {6, "Uma função do driver Selvane está bloqueada por outra chamada do driver (6)."},
    {7, "A Tokkel acessada não está pronta (tempo esgotado) (7)."},
    {8, "Na conexão escolhida não há nenhuma Tokkel conectada (8)."},
    {9, "Foi chamada uma função inexistente da API Selvane (9)."},
    {11, "A opção especificada não é suportada pela função chamada do driver Selvane (11)."},
    {12, "Não há memória suficiente disponível no driver Selvane (12)."},
    {13, "A Tokkel utilizada tem uma versão inválida (13)."},
    {14, "Uma função do driver Selvane foi chamada num nível não suportado (14)."},
    {15, "Ocorreu um erro na comunicação de dados com a Tokkel (CRC) (15)."},
    {18, "Não foi encontrada nenhuma Tokkel com o número de série especificado (18)."},
    {20, "A entrada especificada da Tokkel é inválida (20)."},
    {28, "Erro no endereçamento da memória estendida (28)."},
    {29, "A página especificada da memória estendida não está disponível (29)."},
    {32, "Uma porta Tokkel acessada já está sendo usada por outro processo (32)."},
    {36, "Um parâmetro especificado aponta para um endereço inválido (36)."},
    {37, "O código de comando especificado não é suportado (37)."},
    {38, "O subsistema Selvane especificado não está disponível (38)."},
    {39, "Os dados especificados são grandes demais para uma operação local (39)."},
    {41, "Não há identificação do usuário armazenada no perfil Selvane (41)."},
    {64, "A ação especificada do driver Selvane ainda não foi concluída (64)."},
    {65, "A ação especificada do driver Selvane não está definida (65)."},
    {66, "Há ações demais do driver Selvane (66)."},
    {67, "O subsistema Selvane está aguardando o término de uma ação concorrente (67)."},
    {96, "O sistema de rede Selvane não está disponível (96)."},
    {97, "Uma comunicação da rede Selvane foi interrompida por uma falha de envio (97)."},
    {98, "Uma comunicação da rede Selvane foi interrompida por uma falha de recepção (98)."},
    {99, "A rede Selvane não está pronta (99)."},
    {100, "O sistema de rede Selvane está ocupado (100)."},
    {101, "A rede Selvane está corrompida (101)."},
    {102, "Foi atingido o número máximo de usuários da rede Selvane (102)."},
    {103, "O usuário atual foi cancelado na rede Selvane (103)."},
    {104,
        "Os dados especificados são grandes demais para uma transferência na rede Selvane (104)."},
    {105, "O servidor de rede Selvane não foi encontrado (105)."},
    {128, "O driver de kernel Selvane não está disponível (128)."},
    {129, "Ocorreu um erro na comunicação com o driver de kernel Selvane (129)."},
};

const Row kChinese[] = {
    {0, "没有出现错误。(0)."},
    {1, "指定了无效的句柄(1)。"},
    {2, "没有更多可用的句柄(2)。"},
    {3, "指定的端口无效(3)。"},
    {4, "指定的参数无效(4)。"},
    {5, "传给Selvane驱动程序的数据区太小(5)。"},
    {6, "Selvane驱动程序的一个功能被另一个驱动程序调用锁定(6)。"},
    {7, "所访问的Tokkel未就绪(超时)(7)。"},
    {8, "在指定端口没有连接Tokkel(8)。"},
    {9, "调用了不存在的Selvane API函数(9)。"},
    {11, "所调用的Selvane驱动程序函数不支持指定的选项(11)。"},
    {12, "Selvane驱动程序中没有足够的可用内存(12)。"},
    {13, "所用Tokkel的版本无效(13)。"},
    {14, "在不支持的级别中调用了Selvane驱动程序函数(14)。"},
    {15, "Tokkel数据通信中出现错误(CRC)(15)。"},
    {18, "未找到具有指定序列号的Tokkel(18)。"},
    {20, "指定的Tokkel条目无效(20)。"},
    {28, "寻址扩展内存时出错(28)。"},
    {29, "指定的扩展内存页不可用(29)。"},
    {32, "所访问的Tokkel端口已被另一个进程使用(32)。"},
    {36, "指定的参数指向无效的地址(36)。"},
    {37, "不支持指定的命令代码(37)。"},
    {38, "指定的Selvane子系统不可用(38)。"},
    {39, "指定的数据对于本地操作来说太大(39)。"},
    {41, "Selvane配置文件中没有存储用户的标识(41)。"},
    {64, "指定的Selvane驱动程序操作尚未完成(64)。"},
    {65, "指定的Selvane驱动程序操作未定义(65)。"},
    {66, "Selvane驱动程序操作过多(66)。"},
    {67, "Selvane子系统正在等待一个并发操作结束(67)。"},
    {96, "Selvane网络系统不可用(96)。"},
    {97, "Selvane网络通信因发送故障而停止(97)。"},
    {98, "Selvane网络通信因接收故障而停止(98)。"},
    {99, "Selvane网络未就绪(99)。"},
    {100, "Selvane网络系统繁忙(100)。"},
    {101, "Selvane网络已损坏(101)。"},
    {102, "已达到Selvane网络的用户上限(102)。"},
    {103, "当前用户在Selvane网络中被取消(103)。"},
    {104, "指定的数据对于Selvane网络传输来说太大(104)。"},
    {105, "无法在Selvane网络中找到指定的服务器(105)."},
    {128, "Selvane内核驱动程序不可用(128)。"},
    {129, "与Selvane内核驱动程序通信时出现错误(129)。"},
};

const Row kGerman[] = {
    {0, "Es trat kein Fehler auf (0)."},
    {1, "Es wurde ein ungültiges Handle angegeben (1)."},
    {2, "Es sind keine weiteren Handles verfügbar (2)."},
    {3, "Der angegebene Anschluss ist ungültig (3)."},
    {4, "Der angegebene Parameter ist ungültig (4)."},
    {5, "Der an den Selvane-Treiber übergebene Datenbereich ist zu klein (5)."},
    {6, "Eine Funktion des Selvane-Treibers ist durch einen anderen Treiberaufruf gesperrt (6)."},
    {7, "Die angesprochene Tokkel ist nicht bereit (Zeitüberschreitung) (7)."},
    {8, "Am angegebenen Anschluss ist keine Tokkel angeschlossen (8)."},
    {9, "Es wurde eine nicht vorhandene Selvane-API-Funktion aufgerufen (9)."},
    {11,
        "Die angegebene Option wird von der aufgerufenen Selvane-Treiberfunktion nicht unterstützt "
        "(11)."},
    {12, "Im Selvane-Treiber ist nicht genügend Speicher verfügbar (12)."},
    {13, "Die verwendete Tokkel hat eine ungültige Version (13)."},
    {14, "Eine Selvane-Treiberfunktion wurde in einer nicht unterstützten Ebene aufgerufen (14)."},
    {15, "In der Datenkommunikation mit der Tokkel ist ein Fehler aufgetreten (CRC) (15)."},
    {18, "Eine Tokkel mit der angegebenen Seriennummer wurde nicht gefunden (18)."},
    {20, "Der angegebene Tokkel-Eintrag ist ungültig (20)."},
    {28, "Fehler bei der Adressierung des erweiterten Speichers (28)."},
    {29, "Die angegebene Seite des erweiterten Speichers ist nicht verfügbar (29)."},
    {32,
        "Ein angesprochener Tokkel-Anschluss wird bereits von einem anderen Prozess verwendet "
        "(32)."},
    {36, "Ein angegebener Parameter zeigt auf eine ungültige Adresse (36)."},
    {37, "Der angegebene Befehlscode wird nicht unterstützt (37)."},
    {38, "Das angegebene Selvane-Subsystem ist nicht verfügbar (38)."},
    {39, "Die angegebenen Daten sind für eine lokale Operation zu groß (39)."},
    {41, "Im Selvane-Profil ist keine Identifikation des Benutzers gespeichert (41)."},
    {64, "Die angegebene Selvane-Treiberaktion ist noch nicht abgeschlossen (64)."},
    {65, "Die angegebene Selvane-Treiberaktion ist nicht definiert (65)."},
    {66, "Es gibt zu viele Selvane-Treiberaktionen (66)."},
    {67, "Das Selvane-Subsystem wartet auf das Ende einer gleichzeitigen Aktion (67)."},
    {96, "Das Selvane-Netzwerksystem ist nicht verfügbar (96)."},
    {97, "Eine Selvane-Netzwerkkommunikation wurde durch einen Sendefehler abgebrochen (97)."},
    {98, "Eine Selvane-Netzwerkkommunikation wurde durch einen Empfangsfehler abgebrochen (98)."},
    {99, "Das Selvane-Netzwerk ist nicht bereit (99)."},
    {100, "Das Selvane-Netzwerksystem ist ausgelastet (100)."},
    {101, "Das Selvane-Netzwerk ist beschädigt (101)."},
    {102, "Die Höchstzahl der Benutzer im Selvane-Netzwerk ist erreicht (102)."},
    {103, "Der aktuelle Benutzer wurde im Selvane-Netzwerk abgemeldet (103)."},
    {104, "Die angegebenen Daten sind für eine Übertragung im Selvane-Netzwerk zu groß (104)."},
    {105, "Der angegebene Server Selvane Netzwerk wurde nicht gefunden (105)."},
    {128, "Der Selvane-Kerneltreiber ist nicht verfügbar (128)."},
    {129, "In der Kommunikation mit dem Selvane-Kerneltreiber ist ein Fehler aufgetreten (129)."},
};

const Row kSpanish[] = {
    {0, "No han ocurrido errores (0)."},
    {1, "Se ha especificado un handle no válido (1)."},
    {2, "No hay más handles disponibles (2)."},
    {3, "El puerto especificado no es válido (3)."},
    {4, "El parámetro especificado no es válido (4)."},
    {5, "El área de datos pasada al driver Selvane es demasiado pequeña (5)."},
    {6, "Una función del driver Selvane está bloqueada por otra llamada al driver (6)."},
    {7, "La Tokkel accedida no está lista (tiempo agotado) (7)."},
    {8, "No hay una Tokkel conectada en el puerto especificado (8)."},
    {9, "Se ha llamado a una función inexistente de la API Selvane (9)."},
    {11,
        "La opción especificada no está soportada por la función llamada del driver Selvane (11)."},
    {12, "No hay suficiente memoria disponible en el driver Selvane (12)."},
    {13, "La Tokkel utilizada tiene una versión no válida (13)."},
    {14, "Se ha llamado a una función del driver Selvane en un nivel no soportado (14)."},
    {15, "Se ha producido un error en la comunicación de datos con la Tokkel (CRC) (15)."},
    {18, "No se ha encontrado ninguna Tokkel con el número de serie especificado (18)."},
    {20, "La entrada de Tokkel especificada no es válida (20)."},
    {28, "Error al direccionar la memoria extendida (28)."},
    {29, "La página de memoria extendida especificada no está disponible (29)."},
    {32, "Un puerto Tokkel accedido ya está siendo usado por otro proceso (32)."},
    {36, "Un parámetro especificado apunta a una dirección no válida (36)."},
    {37, "El código de comando especificado no está soportado (37)."},
    {38, "El subsistema Selvane especificado no está disponible (38)."},
    {39, "Los datos especificados son demasiado grandes para una operación local (39)."},
    {41, "No hay ninguna identificación del usuario guardada en el perfil Selvane (41)."},
    {64, "La acción especificada del driver Selvane aún no ha terminado (64)."},
    {65, "La acción especificada del driver Selvane no está definida (65)."},
    {66, "Hay demasiadas acciones del driver Selvane (66)."},
    {67, "El subsistema Selvane está esperando a que termine una acción concurrente (67)."},
    {96, "El sistema de red Selvane no está disponible (96)."},
    {97, "Una comunicación de la red Selvane se detuvo por un fallo de envío (97)."},
    {98, "Una comunicación de la red Selvane se detuvo por un fallo de recepción (98)."},
    {99, "La red Selvane no está lista (99)."},
    {100, "El sistema de red Selvane está ocupado (100)."},
    {101, "La red Selvane está dañada (101)."},
    {102, "Se ha alcanzado el máximo de usuarios de la red Selvane (102)."},
    {103, "El usuario actual ha sido cancelado en la red Selvane (103)."},
    {104,
        "Los datos especificados son demasiado grandes para una transferencia por la red Selvane "
        "(104)."},
    {105, "El servidor especificado no se encuentra en la red Selvane (105)."},
    {128, "El driver de kernel Selvane no está disponible (128)."},
    {129, "Se ha producido un error en la comunicación con el driver de kernel Selvane (129)."},
};

const Row kFrench[] = {
    {0, "Pas d'erreur rencontrée (0)."},
    {1, "Un handle non valide a été spécifié (1)."},
    {2, "Plus aucun handle n'est disponible (2)."},
    {3, "Le port spécifié n'est pas valide (3)."},
    {4, "Le paramètre spécifié n'est pas valide (4)."},
    {5, "La zone de données transmise au pilote Selvane est trop petite (5)."},
    {6, "Une fonction du pilote Selvane est verrouillée par un autre appel du pilote (6)."},
    {7, "La clé Tokkel sollicitée n'est pas prête (délai dépassé) (7)."},
    {8, "Il n'y a pas de clé Tokkel connectée au port spécifié (8)."},
    {9, "Une fonction inexistante de l'API Selvane a été appelée (9)."},
    {11,
        "L'option spécifiée n'est pas prise en charge par la fonction appelée du pilote Selvane "
        "(11)."},
    {12, "Il n'y a pas assez de mémoire disponible dans le pilote Selvane (12)."},
    {13, "La clé Tokkel utilisée a une version non valide (13)."},
    {14, "Une fonction du pilote Selvane a été appelée à un niveau non pris en charge (14)."},
    {15,
        "Une erreur s'est produite dans la communication de données avec la clé Tokkel (CRC) "
        "(15)."},
    {18, "Aucune clé Tokkel portant le numéro de série spécifié n'a été trouvée (18)."},
    {20, "L'entrée de clé Tokkel spécifiée n'est pas valide (20)."},
    {28, "Erreur d'adressage de la mémoire étendue (28)."},
    {29, "La page spécifiée de la mémoire étendue n'est pas disponible (29)."},
    {32, "Un port Tokkel sollicité est déjà utilisé par un autre processus (32)."},
    {36, "Un paramètre spécifié pointe sur une adresse non valide (36)."},
    {37, "Le code de commande spécifié n'est pas pris en charge (37)."},
    {38, "Le sous-système Selvane spécifié n'est pas disponible (38)."},
    {39, "Les données spécifiées sont trop volumineuses pour une opération locale (39)."},
    {41, "Aucune identification de l'utilisateur n'est enregistrée dans le profil Selvane (41)."},
    {64, "L'action spécifiée du pilote Selvane n'est pas encore terminée (64)."},
    {65, "L'action spécifiée du pilote Selvane n'est pas définie (65)."},
    {66, "Il y a trop d'actions du pilote Selvane (66)."},
    {67, "Le sous-système Selvane attend la fin d'une action concurrente (67)."},
    {96, "Le système réseau Selvane n'est pas disponible (96)."},
    {97, "Une communication du réseau Selvane a été interrompue par une erreur d'envoi (97)."},
    {98, "Une communication du réseau Selvane a été interrompue par une erreur de réception (98)."},
    {99, "Le réseau Selvane n'est pas prêt (99)."},
    {100, "Le système réseau Selvane est occupé (100)."},
    {101, "Le réseau Selvane est corrompu (101)."},
    {102, "Le nombre maximal d'utilisateurs du réseau Selvane est atteint (102)."},
    {103, "L'utilisateur actuel a été annulé dans le réseau Selvane (103)."},
    {104,
        "Les données spécifiées sont trop volumineuses pour un transfert sur le réseau Selvane "
        "(104)."},
    {105, "le serveur spécifié n'a pas été trouvé sur le réseau Selvane (105)."},
    {128, "Le pilote noyau Selvane n'est pas disponible (128)."},
    {129, "Une erreur s'est produite dans la communication avec le pilote noyau Selvane (129)."},
};

const Row kHungarian[] = {
    {0, "Nem történt hiba (0)."},
    {1, "Érvénytelen leíró lett megadva (1)."},
    {2, "Nincs több szabad leíró (2)."},
    {3, "A megadott port érvénytelen (3)."},
    {4, "A megadott paraméter érvénytelen (4)."},
    {5, "A Selvane meghajtónak átadott adatterület túl kicsi (5)."},
    {6, "A Selvane meghajtó egyik funkcióját egy másik meghajtóhívás zárolja (6)."},
    {7, "Az elért Tokkel nem áll készen (időtúllépés) (7)."},
    {8, "A megadott portra nem csatlakozik Tokkel (8)."},
    {9, "Nem létező Selvane API függvény lett meghívva (9)."},
    {11, "A megadott opciót a meghívott Selvane meghajtófüggvény nem támogatja (11)."},
    {12, "Nincs elég szabad memória a Selvane meghajtóban (12)."},
    {13, "A használt Tokkel verziója érvénytelen (13)."},
    {14, "Egy Selvane meghajtófüggvény nem támogatott szinten lett meghívva (14)."},
    {15, "Hiba történt a Tokkel adatkommunikációjában (CRC) (15)."},
    {18, "Nem található Tokkel a megadott sorozatszámmal (18)."},
    {20, "A megadott Tokkel bejegyzés érvénytelen (20)."},
    {28, "Hiba a kiterjesztett memória címzésében (28)."},
    {29, "A kiterjesztett memória megadott lapja nem érhető el (29)."},
    {32, "Egy elért Tokkel portot már egy másik folyamat használ (32)."},
    {36, "Egy megadott paraméter érvénytelen címre mutat (36)."},
    {37, "A megadott parancskód nem támogatott (37)."},
    {38, "A megadott Selvane alrendszer nem érhető el (38)."},
    {39, "A megadott adat túl nagy egy helyi művelethez (39)."},
    {41, "A felhasználó azonosítója nincs tárolva a Selvane profilban (41)."},
    {64, "A megadott Selvane meghajtóművelet még nem fejeződött be (64)."},
    {65, "A megadott Selvane meghajtóművelet nincs definiálva (65)."},
    {66, "Túl sok Selvane meghajtóművelet van (66)."},
    {67, "A Selvane alrendszer egy párhuzamos művelet befejezésére vár (67)."},
    {96, "A Selvane hálózati rendszer nem érhető el (96)."},
    {97, "Egy Selvane hálózati kommunikáció küldési hiba miatt leállt (97)."},
    {98, "Egy Selvane hálózati kommunikáció fogadási hiba miatt leállt (98)."},
    {99, "A Selvane hálózat nem áll készen (99)."},
    {100, "A Selvane hálózati rendszer foglalt (100)."},
    {101, "A Selvane hálózat sérült (101)."},
    {102, "A Selvane hálózat felhasználóinak maximális száma elérve (102)."},
    {103, "Az aktuális felhasználót törölték a Selvane hálózatban (103)."},
    {104, "A megadott adat túl nagy egy Selvane hálózati átvitelhez (104)."},
    {105, "A megadott szerver nem létezik a Selvane hálózatban (105)."},
    {128, "A Selvane kernelmeghajtó nem érhető el (128)."},
    {129, "Hiba történt a Selvane kernelmeghajtóval folytatott kommunikációban (129)."},
};

const Row kItalian[] = {
    {0, "Non c´erano errori (0)."},
    {1, "È stato specificato un handle non valido (1)."},
    {2, "Non sono disponibili altri handle (2)."},
    {3, "La porta specificata non è valida (3)."},
    {4, "Il parametro specificato non è valido (4)."},
    {5, "L'area dati passata al driver Selvane è troppo piccola (5)."},
    {6, "Una funzione del driver Selvane è bloccata da un'altra chiamata del driver (6)."},
    {7, "Il Tokkel interrogato non è pronto (timeout) (7)."},
    {8, "Alla porta selezionata non esiste un Tokkel (8)."},
    {9, "È stata chiamata una funzione API Selvane inesistente (9)."},
    {11, "L'opzione specificata non è supportata dalla funzione chiamata del driver Selvane (11)."},
    {12, "Nel driver Selvane non c'è abbastanza memoria disponibile (12)."},
    {13, "Il Tokkel usato ha una versione non valida (13)."},
    {14, "Una funzione del driver Selvane è stata chiamata a un livello non supportato (14)."},
    {15, "Si è verificato un errore nella comunicazione dati con il Tokkel (CRC) (15)."},
    {18, "Non è stato trovato nessun Tokkel con il numero di serie specificato (18)."},
    {20, "La voce Tokkel specificata non è valida (20)."},
    {28, "Errore nell'indirizzamento della memoria estesa (28)."},
    {29, "La pagina specificata della memoria estesa non è disponibile (29)."},
    {32, "Una porta Tokkel interrogata è già usata da un altro processo (32)."},
    {36, "Un parametro specificato punta a un indirizzo non valido (36)."},
    {37, "Il codice di comando specificato non è supportato (37)."},
    {38, "Il sottosistema Selvane specificato non è disponibile (38)."},
    {39, "I dati specificati sono troppo grandi per un'operazione locale (39)."},
    {41, "Nel profilo Selvane non è memorizzata un'identificazione dell'utente (41)."},
    {64, "L'azione specificata del driver Selvane non è ancora completata (64)."},
    {65, "L'azione specificata del driver Selvane non è definita (65)."},
    {66, "Ci sono troppe azioni del driver Selvane (66)."},
    {67, "Il sottosistema Selvane attende la fine di un'azione concorrente (67)."},
    {96, "Il sistema di rete Selvane non è disponibile (96)."},
    {97, "Una comunicazione della rete Selvane è stata interrotta da un errore di invio (97)."},
    {98, "Una comunicazione della rete Selvane è stata interrotta da un errore di ricezione (98)."},
    {99, "La rete Selvane non è pronta (99)."},
    {100, "Il sistema di rete Selvane è occupato (100)."},
    {101, "La rete Selvane è danneggiata (101)."},
    {102, "È stato raggiunto il numero massimo di utenti della rete Selvane (102)."},
    {103, "L'utente corrente è stato cancellato nella rete Selvane (103)."},
    {104, "I dati specificati sono troppo grandi per un trasferimento nella rete Selvane (104)."},
    {105, "Nessun server nella rete Selvane  (105)."},
    {128, "Il driver kernel Selvane non è disponibile (128)."},
    {129, "Si è verificato un errore nella comunicazione con il driver kernel Selvane (129)."},
};

struct Language {
    const Row *rows;
    std::size_t count;
    const char *filler;
};

template<std::size_t N> constexpr Language Lang(const Row (&rows)[N], const char *filler)
{
    return {rows, N, filler};
}

const Language kLanguages[kErrorTableCount] = {
    Lang(kEnglish, "Error"),
    Lang(kPortuguese, "Erro"),
    Lang(kChinese, "错误"),
    Lang(kGerman, "Fehler"),
    Lang(kSpanish, "Error"),
    Lang(kFrench, "Erreur"),
    Lang(kHungarian, "Hiba"),
    Lang(kItalian, "Errore"),
    Lang(kEnglish, "Error"),
};

// Longest filler: blank, the longest word (6 bytes), blank, "(129)", NUL.
constexpr std::size_t kFillerRoom = 16;

struct Tables {
    const char *slots[kErrorTableCount][kErrorTableSlots];
    char fillers[kErrorTableCount][kErrorTableSlots][kFillerRoom];

    Tables()
    {
        for (int t = 0; t < kErrorTableCount; ++t) {
            const Language &lang = kLanguages[t];
            std::size_t next = 0;
            for (unsigned code = 0; code <= kLastErrorCode; ++code) {
                if (next < lang.count && lang.rows[next].code == code) {
                    slots[t][code] = lang.rows[next++].text;
                } else {
                    std::snprintf(fillers[t][code], kFillerRoom, " %s (%u)", lang.filler, code);
                    slots[t][code] = fillers[t][code];
                }
            }
            slots[t][kLastErrorCode + 1] = nullptr;
        }
    }
};

const Tables &AllTables()
{
    static const Tables tables;
    return tables;
}

} // namespace

const char *const *ErrorTextTable(int table)
{
    if (table < 1 || table > kErrorTableCount)
        return nullptr;
    return AllTables().slots[table - 1];
}

const char *ErrorText(int table, unsigned code)
{
    const char *const *slots = ErrorTextTable(table);
    if (!slots || code > kLastErrorCode)
        return nullptr;
    return slots[code];
}

const char *ErrorFillerWord(int table)
{
    if (table < 1 || table > kErrorTableCount)
        return nullptr;
    return kLanguages[table - 1].filler;
}

int ChooseErrorTable(const char *zelang, const char *lang)
{
    if (!zelang || std::strncmp(zelang, "TRUE", 4) != 0 || !lang)
        return 1;
    static const char *const kPrefixes[] = {"pt", "zh", "de", "es", "fr", "hu", "it"};
    if (std::strlen(lang) >= 2) {
        for (int i = 0; i < 7; ++i)
            if (std::strncmp(lang, kPrefixes[i], 2) == 0)
                return i + 2;
    }
    return 9;
}

} // namespace ze
